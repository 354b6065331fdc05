/*
 * Sends balloons as asynchronous Notify calls on the session bus and turns the service's signals
 * back into balloon clicks. A successful reply puts the notification's number into m_shown, an
 * invoked action is checked against that set, and a close takes the number out again. The set
 * matters because the service's signals can also concern notifications of other programs.
 */
#include "ui/tray/desktopnotification.h"

#include "ui/tray/traydata.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
// The action a notification service invokes when the notification itself is clicked.
const QString DefaultAction = QStringLiteral("default");
// As long as a balloon of the notification area shows.
constexpr int ExpireMs = 10000;

struct BalloonLook
{
    QString iconName;
    uchar urgency; // 0 low, 1 normal, 2 critical
};

// Numbers outside the three cases, None included, give low urgency and no icon name; only Error is
// critical.
BalloonLook balloonLook(quint32 balloonIcon)
{
    switch (balloonIcon) {
    case TrayBalloonIcon::Information:
        return {QStringLiteral("dialog-information"), 1};
    case TrayBalloonIcon::Warning:
        return {QStringLiteral("dialog-warning"), 1};
    case TrayBalloonIcon::Error:
        return {QStringLiteral("dialog-error"), 2};
    default:
        return {QString(), 0};
    }
}

} // namespace

DesktopNotification::DesktopNotification(QObject *parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // These string-based connections match by D-Bus types, so the slot parameters must stay uint
    // and QString here, and uint and uint below.
    bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                SLOT(onNotificationClosed(uint, uint)));
}

void DesktopNotification::Show(const QString &title, const QString &text, quint32 balloonIcon)
{
    const BalloonLook look = balloonLook(balloonIcon);
    QDBusMessage notify =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    // fromValue keeps the uchar type, so the hint travels as the D-Bus byte the service expects; a
    // plain integer would go out as an int.
    const QVariantMap hints{{QStringLiteral("urgency"), QVariant::fromValue(look.urgency)}};
    // The argument order and types are fixed by Notify. The 0 asks for a new notification instead
    // of replacing an earlier one, and the action list holds pairs of key and label.
    notify << QCoreApplication::applicationName() << uint(0) << look.iconName << title << text
           << QStringList{DefaultAction, QString()} << hints << ExpireMs;
    auto *watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(notify), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *call) {
                const QDBusPendingReply<uint> reply = *call;
                // An error reply, as when no service answers, adds no number.
                if (reply.isValid())
                    m_shown.insert(reply.value());
                call->deleteLater();
            });
}

void DesktopNotification::onActionInvoked(uint id, const QString &action)
{
    if (action == DefaultAction && m_shown.contains(id))
        emit Clicked();
}

void DesktopNotification::onNotificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason);
    m_shown.remove(id);
}
