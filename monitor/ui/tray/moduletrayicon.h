#pragma once

#include "ui/tray/traydata.h"
#include "ui/tray/trayprotocol.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <memory>
#include <optional>

class BalloonWindow;
class DesktopNotification;
class QDBusServiceWatcher;
class StatusNotifierItem;

// The program's one notification-area icon: keeps the icon record, applies the five icon
// operations to a QSystemTrayIcon, and turns the icon's clicks into mouse-message numbers
// that it sends to the record's owner window as a TrayMessageEvent.
//
// Where the desktop has no notification area, balloons appear in a window of our own
// (BalloonWindow) whose click counts as a balloon click; on status-notifier desktops they
// go to the desktop's notification service (DesktopNotification), whose click counts too.
//
// Qt chooses between an XEmbed icon and a status-notifier item once per process. When no
// status-notifier panel was there at start, the icon follows the session bus: once a
// watcher with a host appears (a panel started after the program), the icon moves to a
// StatusNotifierItem of its own with the same picture, tooltip and menu, and balloons go to
// the notification service from then on.
class ModuleTrayIcon final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModuleTrayIcon)

public:
    explicit ModuleTrayIcon(QObject *parent = nullptr);
    ~ModuleTrayIcon() override;

    // A null image leaves the record's icon as it is.
    void AddTrayIcon(QWidget *owner, const QIcon &image, const QString &tip);
    void ShowBalloonTip(QWidget *owner, const QString &text, const QString &title,
                        quint32 icon = TrayBalloonIcon::Information);
    void DelTrayIcon();
    void SetTrayTip(QWidget *owner, const QString &tip);
    void SetTrayIcon(const QIcon &image);
    // One of the pictures of trayimages.h by number; another number changes nothing
    // but the flags.
    void SetTrayIcon(int pictureIndex);
    // The menu a status-notifier tray shows by itself on a right click: such hosts show
    // only a menu the icon exports and never report the click. An XEmbed tray keeps no
    // menu, so its right click stays a message to the owner window.
    void SetStatusNotifierMenu(QMenu *menu);

    const TrayData &Data() const { return m_data; }
    // The last command handed to the notification area, if any.
    std::optional<TrayCommand> LastCommand() const { return m_lastCommand; }
    // Whether the icon is in the notification area (added and not deleted).
    bool IconAdded() const { return m_added; }

    // Whether the desktop has a notification area. Without one the main window
    // minimises instead of hiding, and balloons use the fallback window.
    static bool TrayAvailable();
    // Forces TrayAvailable() on or off; nullopt asks the desktop again.
    static void SetTrayAvailableForTesting(std::optional<bool> available);

    // The mouse-message number of an icon activation; none for an unknown one. Where the
    // host reports a click as the icon's activation (StatusNotifier), that click is the
    // user's way back to the window and counts as the double-click of an XEmbed tray.
    static std::optional<int> MessageForActivation(QSystemTrayIcon::ActivationReason reason,
                                                   TrayProtocol protocol);

    // The desktop's icon, and the fallback balloon window once one was needed (else
    // null); the window is hidden when no balloon is showing.
    QSystemTrayIcon &PlatformIcon() { return m_tray; }
    BalloonWindow *FallbackBalloon() const { return m_balloon.get(); }
    // The status-notifier item the icon moved to when a panel came after the program;
    // null while the icon is Qt's own.
    StatusNotifierItem *lateStatusNotifierItem() const { return m_item.get(); }

private slots:
    // A status-notifier watcher appeared on the bus, or a host registered with it.
    void onStatusNotifierWatcherChanged();

private:
    void apply(TrayCommand command);
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    void followLateStatusNotifierWatcher();
    void moveToStatusNotifier();
    void showIcon(const QIcon &icon);
    void setToolTip(const QString &tip);
    void hideIcon();
    void showBalloon();
    void showDesktopNotification(const QString &title, const QString &text);
    void closeFallbackBalloon();
    void deliver(int message);
    void onMessageClicked();

    // An XEmbed tray reports a press on the icon while a balloon shows as a balloon click
    // followed at once by the icon's activation: the balloon click waits for the event
    // loop and is dropped when an activation came first.
    bool m_balloonClickPending = false;

    TrayData m_data;
    QSystemTrayIcon m_tray;
    std::unique_ptr<BalloonWindow> m_balloon;
    std::unique_ptr<DesktopNotification> m_notification;
    std::unique_ptr<QDBusServiceWatcher> m_watcherWatch;
    std::unique_ptr<StatusNotifierItem> m_item;
    QPointer<QMenu> m_menu;
    std::optional<TrayCommand> m_lastCommand;
    bool m_added = false;
};
