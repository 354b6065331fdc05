#pragma once

#include <QString>
#include <QStringView>

// The text without leading and trailing space characters; line breaks and tabs stay.
QStringView TrimSpaces(QStringView text);
QString TrimSpaces(const QString &text);
