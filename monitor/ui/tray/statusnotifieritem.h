#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>

class DBusMenuExporter;
class QMenu;

// An icon picture as a status-notifier item carries it: (iiay), ARGB32 in network order.
struct SniPixmap
{
    int width = 0;
    int height = 0;
    QByteArray argb;
};
// The item's tooltip: (sa(iiay)ss).
struct SniToolTip
{
    QString iconName;
    QList<SniPixmap> pixmaps;
    QString title;
    QString text;
};
Q_DECLARE_METATYPE(SniPixmap)
Q_DECLARE_METATYPE(SniToolTip)

QDBusArgument &operator<<(QDBusArgument &argument, const SniPixmap &pixmap);
const QDBusArgument &operator>>(const QDBusArgument &argument, SniPixmap &pixmap);
QDBusArgument &operator<<(QDBusArgument &argument, const SniToolTip &tip);
const QDBusArgument &operator>>(const QDBusArgument &argument, SniToolTip &tip);

// The program's icon as a StatusNotifierItem of its own, with its menu exported, for a
// status-notifier panel that came up after the program: Qt chooses how to show its tray
// icons once per process, so an icon made before the panel's watcher existed stays an
// XEmbed icon. The item owns a name of its own on the session bus while it is shown and
// registers it with the watcher; hidden, it gives the name up and the panel drops it.
class StatusNotifierItem final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusNotifierItem)

public:
    explicit StatusNotifierItem(QObject *parent = nullptr);
    ~StatusNotifierItem() override;

    void setIcon(const QIcon &icon);
    void setToolTip(const QString &text);
    void setMenu(QMenu *menu);
    // Shown: owns its name and registers with the watcher (again, after the watcher was
    // restarted); hidden: gives the name up. False when the bus refused.
    bool setShown(bool shown);
    bool isShown() const { return m_shown; }
    // Registers with the watcher once more (a panel restarted); false when that failed.
    bool registerWithWatcher();

    QString serviceName() const { return m_service; }
    QIcon icon() const { return m_icon; }
    QString toolTip() const { return m_toolTip; }
    DBusMenuExporter &menuExporter() { return *m_menu; }

    // The pictures of the icon as the item sends them.
    static QList<SniPixmap> pixmapsOf(const QIcon &icon);

signals:
    // The panel reported a click (Trigger), a middle click (MiddleClick) or asked for the
    // context menu it has no export for (Context).
    void activated(QSystemTrayIcon::ActivationReason reason);
    void iconChanged();
    void toolTipChanged();

private:
    QString m_service;
    QIcon m_icon;
    QString m_toolTip;
    DBusMenuExporter *m_menu;
    bool m_shown = false;
    bool m_objectsRegistered = false;
};

// The item's face on the bus: org.kde.StatusNotifierItem.
class StatusNotifierItemAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusNotifierItemAdaptor)
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ emptyName)
    Q_PROPERTY(QList<SniPixmap> IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ emptyName)
    Q_PROPERTY(QList<SniPixmap> OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ emptyName)
    Q_PROPERTY(QList<SniPixmap> AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ emptyName)
    Q_PROPERTY(SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItem *item);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const;
    QString title() const;
    // The item never asks for attention: panels would swap its picture for a stock one.
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString emptyName() const { return {}; }
    QList<SniPixmap> iconPixmap() const;
    QList<SniPixmap> noPixmaps() const { return {}; }
    SniToolTip toolTip() const;
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const;

public slots:
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString &orientation);

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString &status);
    void NewMenu();

private:
    StatusNotifierItem *m_item;
};
