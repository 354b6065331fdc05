#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <array>

class QLabel;
class QStatusBar;

// The status bar's five panels: database, replies, task, socket errors, ping errors. The
// texts are kept as given; the labels take them at the window's drawing pace.
class StatusPanels final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusPanels)

public:
    static constexpr int Count = 5;

    // Adds the panels, with their first texts, to `statusBar`.
    explicit StatusPanels(QStatusBar &statusBar);

    // Panels are numbered from 1, as the engine names them.
    void setText(int panel, const QString &text);
    QString text(int panel) const;

private:
    void showTexts();

    std::array<QLabel *, Count> m_labels{};
    std::array<QString, Count> m_texts; // the texts given; the labels follow at a pace
    QTimer m_pace;
    bool m_behind = false;
};
