/*
 * Keeps one icon record and brings it to whichever tray the desktop offers. Each public operation
 * fills in the record, sets flags for the fields it means and hands a command to apply, which
 * passes on just the flagged parts. The output goes to Qt's tray icon until a StatusNotifierItem
 * exists, and to that item afterwards; the move goes one way. Clicks on the icon or a balloon come
 * back as message numbers and are sent to the record's owner, so an operation naming an owner must
 * come before any click can arrive.
 */
#include "ui/tray/moduletrayicon.h"

#include "ui/tray/balloonwindow.h"
#include "ui/tray/desktopnotification.h"
#include "ui/tray/statusnotifieritem.h"
#include "ui/tray/trayimages.h"
#include "ui/tray/traymessage.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QMenu>
#include <QStyle>

namespace {

constexpr quint32 IconId = 1;
// Shared by AddTrayIcon and SetTrayTip, so a new tooltip also shows the record's picture again.
constexpr quint32 AddFlags = TrayFlag::Message | TrayFlag::Icon | TrayFlag::Tip;

// Process-wide, like the static methods that use it; nullopt means the desktop is asked.
std::optional<bool> g_trayAvailableOverride;

// Serves both as the service name and as the interface name when the host signal is connected.
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

// The record keeps CR LF line ends; the desktop's tooltips and our labels want LF.
QString displayText(const QByteArray &field)
{
    QString text = TrayFieldText(field);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QSystemTrayIcon::MessageIcon platformBalloonIcon(quint32 icon)
{
    switch (icon) {
    case TrayBalloonIcon::Information:
        return QSystemTrayIcon::Information;
    case TrayBalloonIcon::Warning:
        return QSystemTrayIcon::Warning;
    case TrayBalloonIcon::Error:
        return QSystemTrayIcon::Critical;
    default:
        return QSystemTrayIcon::NoIcon;
    }
}

QIcon fallbackBalloonIcon(quint32 icon)
{
    const QStyle *style = QApplication::style();
    if (!style)
        return {};
    switch (icon) {
    case TrayBalloonIcon::Information:
        return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case TrayBalloonIcon::Warning:
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case TrayBalloonIcon::Error:
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    default:
        return {};
    }
}

} // namespace

ModuleTrayIcon::ModuleTrayIcon(QObject *parent)
    : QObject(parent)
{
    connect(&m_tray, &QSystemTrayIcon::activated, this, &ModuleTrayIcon::onActivated);
    connect(&m_tray, &QSystemTrayIcon::messageClicked, this, &ModuleTrayIcon::onMessageClicked);
    // Asked now, when Qt has just chosen for the icon, so that both see the same desktop.
    if (DesktopTrayProtocol() == TrayProtocol::Embedded)
        followLateStatusNotifierWatcher();
}

void ModuleTrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Cancels a balloon click still waiting in the event loop, so that one press on the icon does
    // not reach the owner as two messages.
    m_balloonClickPending = false; // the press was on the icon
    if (const auto message = MessageForActivation(reason, DesktopTrayProtocol()))
        deliver(*message);
}

void ModuleTrayIcon::followLateStatusNotifierWatcher()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus no panel can announce itself, and the icon stays Qt's own.
    if (!bus.isConnected())
        return;
    // Registrations alone are watched; a watcher that leaves the bus causes no call, and the icon
    // does not move back.
    m_watcherWatch = std::make_unique<QDBusServiceWatcher>(
        watcherService, bus, QDBusServiceWatcher::WatchForRegistration);
    connect(m_watcherWatch.get(), &QDBusServiceWatcher::serviceRegistered, this,
            &ModuleTrayIcon::onStatusNotifierWatcherChanged);
    // A panel may own the watcher's name a moment before its host registers.
    bus.connect(watcherService, watcherPath, watcherService,
                QStringLiteral("StatusNotifierHostRegistered"), this,
                SLOT(onStatusNotifierWatcherChanged()));
}

void ModuleTrayIcon::onStatusNotifierWatcherChanged()
{
    // Reached both when the watcher's name appears and when a host registers. If the name comes
    // first without a host, the first call does nothing and the host's signal brings the move.
    // Once moved, the item only registers itself again, as a restarted watcher does not know it.
    if (m_item)
        m_item->registerWithWatcher(); // the panel was started again
    else if (StatusNotifierHostRegistered())
        moveToStatusNotifier();
}

void ModuleTrayIcon::moveToStatusNotifier()
{
    // From here on m_item is set, and showIcon, setToolTip, hideIcon and SetStatusNotifierMenu go
    // to the item.
    m_item = std::make_unique<StatusNotifierItem>();
    connect(m_item.get(), &StatusNotifierItem::activated, this, &ModuleTrayIcon::onActivated);
    SetDesktopTrayProtocolMoved();
    // Menu, picture and tooltip are handed over before the item is shown, so it does not appear
    // half filled.
    m_item->setMenu(m_menu);
    m_item->setIcon(m_tray.icon());
    m_item->setToolTip(m_tray.toolTip());
    // Asked before hiding, since the answer decides whether the item is shown; an icon not on
    // display stays hidden after the move.
    if (m_tray.isVisible()) {
        m_tray.hide();
        m_item->setShown(true);
    }
}

void ModuleTrayIcon::showIcon(const QIcon &icon)
{
    if (m_item) {
        m_item->setIcon(icon);
        m_item->setShown(true);
        return;
    }
    m_tray.setIcon(icon);
    // QSystemTrayIcon refuses to show without an icon, so an icon added without one
    // appears with its first image.
    if (!m_tray.isVisible())
        m_tray.show();
}

void ModuleTrayIcon::setToolTip(const QString &tip)
{
    if (m_item)
        m_item->setToolTip(tip);
    else
        m_tray.setToolTip(tip);
}

void ModuleTrayIcon::hideIcon()
{
    if (m_item)
        m_item->setShown(false);
    // Also called after a move, when Qt's icon is already hidden and this changes nothing.
    m_tray.hide();
}

ModuleTrayIcon::~ModuleTrayIcon() = default;

void ModuleTrayIcon::AddTrayIcon(QWidget *owner, const QIcon &image, const QString &tip)
{
    m_data.owner = owner;
    m_data.id = IconId;
    m_data.flags = AddFlags;
    m_data.callbackMessage = TrayMessage::MouseMove;
    // The record may already hold a picture from SetTrayIcon, called before the icon was added; a
    // null image here lets that one appear.
    if (!image.isNull())
        m_data.icon = image;
    m_data.tip = FitTrayField(tip, TrayTipField);
    apply(TrayCommand::Add);
}

void ModuleTrayIcon::ShowBalloonTip(QWidget *owner, const QString &text, const QString &title,
                                    quint32 icon)
{
    m_data.owner = owner;
    m_data.id = IconId;
    // Only the balloon part is flagged, so picture and tooltip are left alone. The next operation
    // replaces the flags, so a balloon is not shown again by a later tooltip or picture change.
    m_data.flags = TrayFlag::Info;
    m_data.infoTitle = FitTrayField(title, TrayInfoTitleField);
    m_data.info = FitTrayField(text, TrayInfoField);
    m_data.infoFlags = icon;
    apply(TrayCommand::Modify);
}

void ModuleTrayIcon::DelTrayIcon()
{
    apply(TrayCommand::Delete);
}

void ModuleTrayIcon::SetTrayTip(QWidget *owner, const QString &tip)
{
    m_data.owner = owner;
    m_data.id = IconId;
    m_data.flags = AddFlags;
    m_data.tip = FitTrayField(tip, TrayTipField);
    apply(TrayCommand::Modify);
}

void ModuleTrayIcon::SetTrayIcon(const QIcon &image)
{
    if (!image.isNull())
        m_data.icon = image;
    m_data.flags = TrayFlag::Icon;
    apply(TrayCommand::Modify);
}

void ModuleTrayIcon::SetTrayIcon(int pictureIndex)
{
    SetTrayIcon(TrayPicture(pictureIndex));
}

void ModuleTrayIcon::SetStatusNotifierMenu(QMenu *menu)
{
    // Kept even when neither branch below applies: on an XEmbed tray the menu waits here until
    // moveToStatusNotifier hands it to the new item.
    m_menu = menu;
    if (m_item)
        m_item->setMenu(menu);
    else if (DesktopTrayProtocol() == TrayProtocol::StatusNotifier)
        m_tray.setContextMenu(menu);
}

bool ModuleTrayIcon::TrayAvailable()
{
    if (g_trayAvailableOverride)
        return *g_trayAvailableOverride;
    // A status-notifier panel that came after the program is a notification area too.
    return DesktopTrayProtocol() == TrayProtocol::StatusNotifier
           || QSystemTrayIcon::isSystemTrayAvailable();
}

void ModuleTrayIcon::SetTrayAvailableForTesting(std::optional<bool> available)
{
    g_trayAvailableOverride = available;
}

std::optional<int> ModuleTrayIcon::MessageForActivation(QSystemTrayIcon::ActivationReason reason,
                                                        TrayProtocol protocol)
{
    // A single left click (Trigger) gives LeftDoubleClick on a status-notifier desktop but
    // LeftButtonUp on an XEmbed one; the other reasons do not depend on the protocol.
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return protocol == TrayProtocol::StatusNotifier ? TrayMessage::LeftDoubleClick
                                                        : TrayMessage::LeftButtonUp;
    case QSystemTrayIcon::DoubleClick:
        return TrayMessage::LeftDoubleClick;
    case QSystemTrayIcon::Context:
        return TrayMessage::RightButtonUp;
    case QSystemTrayIcon::MiddleClick:
        return TrayMessage::MiddleButtonUp;
    case QSystemTrayIcon::Unknown:
        break;
    }
    return std::nullopt;
}

void ModuleTrayIcon::apply(TrayCommand command)
{
    // Noted before the check below, so LastCommand() can be Modify although the icon was not there
    // and nothing changed. The record keeps its new fields in that case too, and a later Add can
    // use them.
    m_lastCommand = command;
    switch (command) {
    case TrayCommand::Add:
        m_added = true;
        break;
    case TrayCommand::Modify:
        // Like the platform, a change to an icon that is not there has no effect.
        if (!m_added)
            return;
        break;
    case TrayCommand::Delete:
        m_added = false;
        hideIcon();
        closeFallbackBalloon();
        return;
    }

    // The picture comes first, so an icon that was not yet visible is shown before its tooltip and
    // balloon are set. Without a picture this step is skipped, and the icon stays away until one
    // is given.
    if (m_data.flags & TrayFlag::Icon && !m_data.icon.isNull())
        showIcon(m_data.icon);
    if (m_data.flags & TrayFlag::Tip)
        setToolTip(displayText(m_data.tip));
    if (m_data.flags & TrayFlag::Info)
        showBalloon();
}

void ModuleTrayIcon::showBalloon()
{
    const QString title = displayText(m_data.infoTitle);
    const QString text = displayText(m_data.info);
    // An empty balloon text takes the balloon away instead of showing one.
    if (text.isEmpty()) {
        closeFallbackBalloon();
        return;
    }
    if (TrayAvailable()) {
        // A notification area may have appeared since the last balloon, whose own window could
        // still be open; it must not stand beside the new one.
        closeFallbackBalloon();
        if (DesktopTrayProtocol() == TrayProtocol::StatusNotifier)
            showDesktopNotification(title, text);
        else
            m_tray.showMessage(title, text, platformBalloonIcon(m_data.infoFlags));
        return;
    }
    // Made at the first need and then reused, so the click is connected once and gives one message
    // per click.
    if (!m_balloon) {
        m_balloon = std::make_unique<BalloonWindow>();
        connect(m_balloon.get(), &BalloonWindow::Clicked, this,
                [this] { deliver(TrayMessage::BalloonClick); });
    }
    m_balloon->ShowBalloon(title, text, fallbackBalloonIcon(m_data.infoFlags));
}

void ModuleTrayIcon::showDesktopNotification(const QString &title, const QString &text)
{
    // Created once for the same reason as the balloon window: a second connection would deliver
    // each click twice.
    if (!m_notification) {
        m_notification = std::make_unique<DesktopNotification>();
        connect(m_notification.get(), &DesktopNotification::Clicked, this,
                [this] { deliver(TrayMessage::BalloonClick); });
    }
    m_notification->Show(title, text, m_data.infoFlags);
}

void ModuleTrayIcon::closeFallbackBalloon()
{
    if (m_balloon)
        m_balloon->hide();
}

void ModuleTrayIcon::onMessageClicked()
{
    // The click is held back for one turn of the event loop. If onActivated runs in between, it
    // clears the flag and the queued call ends without a message; otherwise the owner gets
    // BalloonClick.
    m_balloonClickPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_balloonClickPending)
                return;
            m_balloonClickPending = false;
            deliver(TrayMessage::BalloonClick);
        },
        Qt::QueuedConnection);
}

void ModuleTrayIcon::deliver(int message)
{
    // Clicks before any operation has named an owner have no receiver and are dropped.
    if (!m_data.owner)
        return;
    // The event can live on the stack because sendEvent is synchronous: the owner has handled it
    // by the time this returns.
    TrayMessageEvent event(message);
    QCoreApplication::sendEvent(m_data.owner, &event);
}
