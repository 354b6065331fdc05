/*
 * Narrows a view from both ends, and builds a new string only if something was trimmed.
 */
#include "table/spacetrim.h"

QStringView TrimSpaces(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    // Stopping at begin makes a text of spaces alone an empty view.
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.sliced(begin, end - begin);
}

QString TrimSpaces(const QString &text)
{
    const QStringView trimmed = TrimSpaces(QStringView(text));
    return trimmed.size() == text.size() ? text : trimmed.toString();
}
