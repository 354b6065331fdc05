/*
 * Converts text to and from the system code page and measures prefixes in its bytes. Each call
 * uses a fresh stateless converter, so an incomplete sequence at the end of one input is not
 * carried into the next.
 */
#include "platform/codepagetext.h"

#include <QStringDecoder>
#include <QStringEncoder>

QByteArray ToSystemCodePage(QStringView text)
{
    QStringEncoder encoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

QString FromSystemCodePage(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

qsizetype WholeCharactersWithinBytes(QStringView text, qsizetype maxBytes)
{
    if (maxBytes <= 0)
        return 0;
    if (ToSystemCodePage(text).size() <= maxBytes)
        return text.size();
    qsizetype used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        // With UTF-8 and a limit of 4, "a中b" uses 1 + 3 bytes, "b" would make 5, and the result is
        // 2.
        const qsizetype bytes = ToSystemCodePage(text.sliced(i, length)).size();
        if (used + bytes > maxBytes)
            break;
        used += bytes;
        i += length;
    }
    return i;
}
