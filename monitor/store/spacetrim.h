#pragma once

#include <QString>

// The text without leading and trailing space characters; line breaks and tabs stay.
QString TrimSpaces(const QString &text);
