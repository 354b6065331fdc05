#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

class QAction;

// One entry of an exported menu as com.canonical.dbusmenu carries it: (ia{sv}av), the
// children wrapped in variants.
struct DBusMenuLayoutItem
{
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayoutItem> children;
};
// An entry's properties alone: (ia{sv}).
struct DBusMenuItemProperties
{
    int id = 0;
    QVariantMap properties;
};
// One event of a group: (isvu).
struct DBusMenuEvent
{
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
Q_DECLARE_METATYPE(DBusMenuLayoutItem)
Q_DECLARE_METATYPE(DBusMenuItemProperties)
Q_DECLARE_METATYPE(DBusMenuEvent)

QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuLayoutItem &item);
const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuLayoutItem &item);
QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuItemProperties &item);
const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuItemProperties &item);
QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuEvent &event);
const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuEvent &event);

// Exports the entries of a QMenu on the session bus as com.canonical.dbusmenu, the menu a
// status-notifier panel draws itself for an item: entry n of the menu has the id n (the
// root is 0), a click on it triggers its action, and any change of the menu's actions
// tells the panel to read the menu again.
class DBusMenuExporter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DBusMenuExporter)

public:
    explicit DBusMenuExporter(QObject *parent = nullptr);

    // The menu to export; null exports an empty one.
    void setMenu(QMenu *menu);
    QMenu *menu() const { return m_menu; }

    // The layout with the revision it has.
    DBusMenuLayoutItem layout() const;
    uint revision() const { return m_revision; }
    // The properties of entry id; empty for an id the menu does not have.
    QVariantMap entryProperties(int id) const;
    // What a click on entry id does; false for an id the menu does not have.
    bool activate(int id);

    // Registers the adaptor's types with Qt D-Bus (once).
    static void registerTypes();

signals:
    void layoutChanged(uint revision, int parent);

private:
    QAction *actionOf(int id) const;
    void onMenuChanged();

    QPointer<QMenu> m_menu;
    uint m_revision = 1;
};

// The exporter's face on the bus: com.canonical.dbusmenu, version 3.
class DBusMenuAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DBusMenuAdaptor)
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    explicit DBusMenuAdaptor(DBusMenuExporter *menu);

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList &propertyNames,
                   DBusMenuLayoutItem &layout);
    QList<DBusMenuItemProperties> GetGroupProperties(const QList<int> &ids,
                                                     const QStringList &propertyNames);
    QDBusVariant GetProperty(int id, const QString &name);
    void Event(int id, const QString &eventId, const QDBusVariant &data, uint timestamp);
    QList<int> EventGroup(const QList<DBusMenuEvent> &events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors);

signals:
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    DBusMenuExporter *m_menu;
};
