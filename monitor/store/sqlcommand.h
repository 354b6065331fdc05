#pragma once

#include <QString>
#include <QVariantList>

// One statement for the store: its text with `?` placeholders and the values bound to
// them in order. Values are never pasted into the text.
struct SqlCommand
{
    QString text;
    QVariantList params;
};
