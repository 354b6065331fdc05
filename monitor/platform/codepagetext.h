#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Texts in the system code page (the locale's encoding), where byte limits are counted:
// the settings file's values and the notification area's text fields.

QByteArray ToSystemCodePage(QStringView text);
QString FromSystemCodePage(QByteArrayView bytes);

// The longest prefix of whole characters of `text` that takes at most maxBytes in the
// system code page, as a count of UTF-16 units; a character is never split, a surrogate
// pair included.
qsizetype WholeCharactersWithinBytes(QStringView text, qsizetype maxBytes);
