#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// How a request text goes out on a connection: the whole text, or, for a text longer
// than four characters that begins with "ASC:" (any case), one character per code
// listed after it ("ASC:72:73" sends 'H' then 'I'). A code is a decimal
// number rounded to the nearest whole one, halves to even ("ASC:72.5" sends 'H').
struct RequestSends
{
    bool whole = true;
    QString text;            // the text to send in one piece when whole
    QList<QByteArray> bytes; // the characters' bytes, code by code, otherwise
};

RequestSends EncodeRequest(const QString &request);

// The detail dialog's test adds a second byte form: a text longer than four characters
// that begins with "HEX:" (any case) sends one byte per piece after it, each piece read
// as hexadecimal digits ("HEX:48:49" sends 'H' then 'I'). Codes above 255 go out as in
// the "ASC:" form. Every other text is encoded by EncodeRequest.
RequestSends EncodeRequestWithHex(const QString &request);

// The code of one piece of the "HEX:" form: its leading hexadecimal digits after
// blanks ("4A" -> 74, "41ZZ" -> 65), 0 when it does not begin with one; nullopt for a
// piece that holds only blanks, which sends nothing.
std::optional<double> HexPieceValue(QStringView piece);
