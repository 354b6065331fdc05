#pragma once

#include <QObject>
#include <QSet>
#include <QString>

// Balloons on status-notifier desktops, sent to the desktop's notification service
// (org.freedesktop.Notifications) by the program itself. QSystemTrayIcon would also put
// the icon into its attention state for the balloon's time, and panels then show a stock
// picture in place of the program's icon and its blinking; its balloons also carry no
// default action, so a click on one would not count as a balloon click.
class DesktopNotification final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopNotification)

public:
    explicit DesktopNotification(QObject *parent = nullptr);

    // balloonIcon is one of TrayBalloonIcon's numbers. Without a notification service the
    // balloon is not shown.
    void Show(const QString &title, const QString &text, quint32 balloonIcon);

signals:
    // The user clicked one of the balloons this object showed.
    void Clicked();

private slots:
    void onActionInvoked(uint id, const QString &action);
    void onNotificationClosed(uint id, uint reason);

private:
    // The service's numbers of the balloons shown and not yet closed.
    QSet<uint> m_shown;
};
