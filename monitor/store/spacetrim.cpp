/*
 * Cuts plain spaces from both ends of a text by moving two indexes inward.
 */
#include "store/spacetrim.h"

QString TrimSpaces(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // A text of spaces alone ends with begin == end, giving an empty text.
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return (begin == 0 && end == text.size()) ? text : text.sliced(begin, end - begin);
}
