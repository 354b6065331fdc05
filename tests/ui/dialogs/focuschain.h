#pragma once

#include <QStringList>
#include <QWidget>

// The names of the controls that Tab visits, starting at `first`, once round.
inline QStringList TabOrder(QWidget &window, QWidget *first)
{
    QStringList names;
    QWidget *w = first;
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(&window) && w->isEnabled())
            names << w->objectName();
        w = w->nextInFocusChain();
    } while (w != first);
    return names;
}
