#include "ui/tray/traydata.h"

#include "platform/codepagetext.h"

QByteArray FitTrayField(const QString &text, qsizetype fieldBytes)
{
    // The field ends at an embedded zero as a C string would.
    QStringView upToZero(text);
    if (const qsizetype zero = upToZero.indexOf(QChar(u'\0')); zero >= 0)
        upToZero = upToZero.left(zero);
    const qsizetype kept = WholeCharactersWithinBytes(upToZero, fieldBytes - 1);
    return ToSystemCodePage(upToZero.left(kept));
}

QString TrayFieldText(const QByteArray &bytes)
{
    return FromSystemCodePage(bytes);
}
