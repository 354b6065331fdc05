#include "ui/tray/statusnotifieritem.h"

#include "ui/tray/dbusmenuexporter.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QImage>
#include <QtEndian>
#include <atomic>

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString menuPath = QStringLiteral("/MenuBar");
constexpr int pictureSizes[] = {16, 22, 24, 32, 48, 64};

QString uniqueServiceName()
{
    static std::atomic<int> count{0};
    return QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
        .arg(QCoreApplication::applicationPid())
        .arg(++count);
}

void registerTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<SniPixmap>();
        qDBusRegisterMetaType<QList<SniPixmap>>();
        qDBusRegisterMetaType<SniToolTip>();
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace

QDBusArgument &operator<<(QDBusArgument &argument, const SniPixmap &pixmap)
{
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.argb;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, SniPixmap &pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.argb;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const SniToolTip &tip)
{
    argument.beginStructure();
    argument << tip.iconName << tip.pixmaps << tip.title << tip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, SniToolTip &tip)
{
    argument.beginStructure();
    argument >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}

StatusNotifierItem::StatusNotifierItem(QObject *parent)
    : QObject(parent)
    , m_service(uniqueServiceName())
    , m_menu(new DBusMenuExporter(this))
{
    registerTypes();
    new StatusNotifierItemAdaptor(this);
    new DBusMenuAdaptor(m_menu);
}

StatusNotifierItem::~StatusNotifierItem()
{
    setShown(false);
    if (m_objectsRegistered) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(itemPath);
        bus.unregisterObject(menuPath);
    }
}

QList<SniPixmap> StatusNotifierItem::pixmapsOf(const QIcon &icon)
{
    QList<SniPixmap> pixmaps;
    if (icon.isNull())
        return pixmaps;
    for (const int size : pictureSizes) {
        const QImage image =
            icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull())
            continue;
        QByteArray argb(qsizetype(image.width()) * image.height() * 4, Qt::Uninitialized);
        auto *out = reinterpret_cast<quint32 *>(argb.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                *out++ = qToBigEndian(line[x]);
        }
        pixmaps << SniPixmap{image.width(), image.height(), argb};
    }
    return pixmaps;
}

void StatusNotifierItem::setIcon(const QIcon &icon)
{
    m_icon = icon;
    emit iconChanged();
}

void StatusNotifierItem::setToolTip(const QString &text)
{
    m_toolTip = text;
    emit toolTipChanged();
}

void StatusNotifierItem::setMenu(QMenu *menu)
{
    m_menu->setMenu(menu);
}

bool StatusNotifierItem::setShown(bool shown)
{
    if (shown == m_shown)
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!shown) {
        m_shown = false;
        return bus.isConnected() && bus.unregisterService(m_service);
    }
    if (!bus.isConnected())
        return false;
    if (!m_objectsRegistered) {
        m_objectsRegistered =
            bus.registerObject(itemPath, this, QDBusConnection::ExportAdaptors)
            && bus.registerObject(menuPath, m_menu, QDBusConnection::ExportAdaptors);
        if (!m_objectsRegistered)
            return false;
    }
    if (!bus.registerService(m_service))
        return false;
    m_shown = true;
    return registerWithWatcher();
}

bool StatusNotifierItem::registerWithWatcher()
{
    if (!m_shown)
        return false;
    QDBusInterface watcher(watcherService, watcherPath, watcherService,
                           QDBusConnection::sessionBus());
    if (!watcher.isValid())
        return false;
    watcher.asyncCall(QStringLiteral("RegisterStatusNotifierItem"), m_service);
    return true;
}

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(StatusNotifierItem *item)
    : QDBusAbstractAdaptor(item)
    , m_item(item)
{
    connect(item, &StatusNotifierItem::iconChanged, this, &StatusNotifierItemAdaptor::NewIcon);
    connect(item, &StatusNotifierItem::toolTipChanged, this,
            &StatusNotifierItemAdaptor::NewToolTip);
}

QString StatusNotifierItemAdaptor::id() const
{
    return QCoreApplication::applicationName();
}

QString StatusNotifierItemAdaptor::title() const
{
    return QCoreApplication::applicationName();
}

QList<SniPixmap> StatusNotifierItemAdaptor::iconPixmap() const
{
    return StatusNotifierItem::pixmapsOf(m_item->icon());
}

SniToolTip StatusNotifierItemAdaptor::toolTip() const
{
    return SniToolTip{QString(), {}, m_item->toolTip(), QString()};
}

QDBusObjectPath StatusNotifierItemAdaptor::menu() const
{
    return QDBusObjectPath(menuPath);
}

void StatusNotifierItemAdaptor::Activate(int, int)
{
    emit m_item->activated(QSystemTrayIcon::Trigger);
}

void StatusNotifierItemAdaptor::SecondaryActivate(int, int)
{
    emit m_item->activated(QSystemTrayIcon::MiddleClick);
}

void StatusNotifierItemAdaptor::ContextMenu(int, int)
{
    emit m_item->activated(QSystemTrayIcon::Context);
}

void StatusNotifierItemAdaptor::Scroll(int, const QString &) {}
