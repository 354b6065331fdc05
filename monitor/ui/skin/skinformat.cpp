/*
 * Tests size, zero bytes and the opening comment before decoding, and returns the text without its
 * byte-order mark.
 */
#include "ui/skin/skinformat.h"

#include <QStringDecoder>

namespace {

const QByteArray skinSignature = QByteArrayLiteral("/* qorvinmon skin");
const QByteArray utf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

} // namespace

std::optional<QString> SkinStyleSheet(const QByteArray &bytes)
{
    if (bytes.size() > MaxSkinFileBytes || bytes.contains('\0'))
        return std::nullopt;
    const QByteArray text = bytes.startsWith(utf8Bom) ? bytes.mid(utf8Bom.size()) : bytes;
    if (!text.startsWith(skinSignature))
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString sheet = decoder.decode(text);
    // One malformed sequence rejects the whole file; the decoder alone would put replacement
    // characters in its place.
    if (decoder.hasError())
        return std::nullopt;
    return sheet;
}
