#pragma once

#include <QWidget>

class QLabel;

// The notice window's page of its own, shown in place of the maker's page while that one
// cannot be had (no network, the site down or slow): the product and its version, what the
// window is for, and that nothing waits for it. Its colours are the skin's, as every
// window of the program takes them.
class NoticePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoticePage)

public:
    NoticePage(const QString &versionText, QWidget *parent = nullptr);

    // The texts shown, top to bottom.
    QStringList texts() const;

private:
    QLabel *addLine(const QString &text, const QString &name);
};
