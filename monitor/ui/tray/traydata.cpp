#include "ui/tray/traydata.h"

#include <QStringDecoder>
#include <QStringEncoder>

QByteArray FitTrayField(const QString &text, qsizetype fieldBytes)
{
    const qsizetype limit = fieldBytes - 1;
    QByteArray out;
    if (limit <= 0)
        return out;
    // One encoder for the whole text, fed one character at a time, so that the bytes of
    // each character are known and a character that would not fit is left out whole.
    QStringEncoder encoder(QStringConverter::System);
    const QStringView view(text);
    qsizetype i = 0;
    while (i < view.size()) {
        const qsizetype width =
            (view[i].isHighSurrogate() && i + 1 < view.size() && view[i + 1].isLowSurrogate()) ? 2
                                                                                               : 1;
        const QStringView character = view.mid(i, width);
        if (character.front() == QChar(u'\0'))
            break;
        const QByteArray bytes = encoder.encode(character);
        if (out.size() + bytes.size() > limit)
            break;
        out += bytes;
        i += width;
    }
    return out;
}

QString TrayFieldText(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::System);
    return decoder.decode(bytes);
}
