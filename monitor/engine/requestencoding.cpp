#include "engine/requestencoding.h"

#include "table/numerictext.h"

#include <QStringEncoder>
#include <cmath>

namespace {

// The character with that code in the system code page: one byte for 0..255; above
// that the system's character for the code if it has one, else nothing. A fraction
// counts as the nearest whole code, halves to the even one.
QByteArray characterBytes(double value)
{
    const double code = std::nearbyint(value); // the default rounding: nearest, ties to even
    if (!(code >= 0))
        return {};
    if (code <= 255)
        return QByteArray(1, char(int(code)));
    if (code > 0x10FFFF)
        return {};
    const char32_t ucs = char32_t(code);
    QStringEncoder encoder(QStringConverter::System);
    const QByteArray bytes = encoder.encode(QString::fromUcs4(&ucs, 1));
    return encoder.hasError() ? QByteArray() : bytes;
}

} // namespace

RequestSends EncodeRequest(const QString &request)
{
    RequestSends sends;
    if (request.size() <= 4 || request.left(4).toUpper() != QStringLiteral("ASC:")) {
        sends.text = request;
        return sends;
    }
    sends.whole = false;
    const QString codes = request.toUpper().remove(QStringLiteral("ASC:"));
    for (const QString &piece : codes.split(u':')) {
        const auto code = StrictNumber(piece);
        if (!code)
            continue; // not a number: nothing for this piece
        const QByteArray bytes = characterBytes(*code);
        if (!bytes.isEmpty())
            sends.bytes.append(bytes);
    }
    return sends;
}
