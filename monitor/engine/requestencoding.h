#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// How a request text goes out on a connection: one send of the whole text, or, for a
// text longer than four characters that begins with "ASC:" (any case), one send per
// character code listed after it ("ASC:72:73" sends 'H' then 'I'). A code is a decimal
// number rounded to the nearest whole one, halves to even ("ASC:72.5" sends 'H').
struct RequestSends
{
    bool whole = true;
    QString text;            // the text to send in one piece when whole
    QList<QByteArray> bytes; // the single-character sends otherwise
};

RequestSends EncodeRequest(const QString &request);
