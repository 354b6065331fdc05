#include "engine/requestencoding.h"

#include "table/numerictext.h"

#include <QStringEncoder>
#include <algorithm>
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

bool startsWithMarker(const QString &request, QStringView marker)
{
    return request.size() > 4 && request.left(4).toUpper() == marker;
}

// A byte form: the text upper-cased, every marker removed, the rest split at ":" and
// each piece read by readPiece; a piece it cannot read sends nothing.
template<typename PieceReader>
RequestSends byteSends(const QString &request, const QString &marker, PieceReader readPiece)
{
    RequestSends sends;
    sends.whole = false;
    const QString codes = request.toUpper().remove(marker);
    for (const QString &piece : codes.split(u':')) {
        const std::optional<double> code = readPiece(piece);
        if (!code)
            continue;
        const QByteArray bytes = characterBytes(*code);
        if (!bytes.isEmpty())
            sends.bytes.append(bytes);
    }
    return sends;
}

const QString AscMarker = QStringLiteral("ASC:");
const QString HexMarker = QStringLiteral("HEX:");

} // namespace

RequestSends EncodeRequest(const QString &request)
{
    if (!startsWithMarker(request, AscMarker)) {
        RequestSends sends;
        sends.text = request;
        return sends;
    }
    // A piece that is not a decimal number sends nothing.
    return byteSends(request, AscMarker, [](QStringView piece) { return StrictNumber(piece); });
}

std::optional<double> HexPieceValue(QStringView piece)
{
    const QStringView digits = piece.trimmed();
    if (digits.isEmpty())
        return std::nullopt;
    double value = 0;
    for (const QChar c : digits) {
        const int digit = QStringView(u"0123456789ABCDEF").indexOf(c.toUpper());
        if (digit < 0)
            break;
        // Past the largest character code the value only has to stay too large.
        value = std::min(value * 16 + digit, 1e300);
    }
    return value;
}

RequestSends EncodeRequestWithHex(const QString &request)
{
    if (!startsWithMarker(request, HexMarker))
        return EncodeRequest(request);
    return byteSends(request, HexMarker, &HexPieceValue);
}
