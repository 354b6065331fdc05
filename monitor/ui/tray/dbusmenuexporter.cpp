/*
 * Turns a flat QMenu into the item tree, property maps and events of a D-Bus menu. Entry ids are
 * positions in the menu's action list, worked out anew on each call, so nothing is cached and each
 * reply shows the menu as it is at that moment. MenuWatch reports changes to the exporter, which
 * raises the revision and emits layoutChanged; the adaptor passes that on to the bus. Calls from
 * the panel come in through the adaptor's slots, and a click ends in a queued trigger of the
 * action.
 */
#include "ui/tray/dbusmenuexporter.h"

#include <QAction>
#include <QDBusMetaType>
#include <QEvent>
#include <QMenu>

namespace {

// Qt marks a mnemonic with &, the D-Bus menu with _.
QString dbusLabel(const QString &text)
{
    // Traced: "&Save_as && go" becomes "_Save__as & go". The & before S turns into the mnemonic
    // mark, the plain underscore is doubled so it is not taken for one, and && collapses to a
    // literal &. A lone & at the very end has no letter to mark and is copied as it is.
    QString label;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'&' && i + 1 < text.size()) {
            ++i;
            label += text[i] == u'&' ? QStringLiteral("&") : QStringLiteral("_") + text[i];
        } else if (c == u'_') {
            label += QStringLiteral("__");
        } else {
            label += c;
        }
    }
    return label;
}

// Watches the menu for actions added, removed or changed.
class MenuWatch final : public QObject
{
public:
    // The watch is a child of the menu, so it is deleted together with it and needs no owner of
    // its own.
    MenuWatch(QMenu *menu, std::function<void()> changed)
        : QObject(menu)
        , m_changed(std::move(changed))
    {
        menu->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ActionAdded:
        case QEvent::ActionRemoved:
        case QEvent::ActionChanged:
            m_changed();
            break;
        default:
            break;
        }
        // False lets the event go on to the menu, which still has to handle its own action
        // changes.
        return false;
    }

private:
    std::function<void()> m_changed;
};

} // namespace

QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuLayoutItem &item)
{
    argument.beginStructure();
    argument << item.id << item.properties;
    // The element type must be QDBusVariant so that the array is written as "av"; a D-Bus
    // signature cannot describe a type that contains itself. Streaming each child calls this
    // operator again for the next level.
    argument.beginArray(qMetaTypeId<QDBusVariant>());
    for (const DBusMenuLayoutItem &child : item.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuLayoutItem &item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.beginArray();
    // The target may be a used item; without clearing, the children read would be added to the old
    // ones.
    item.children.clear();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        // The variant holds a structure not yet decoded; the cast runs this operator again on it,
        // one level deeper.
        item.children << qdbus_cast<DBusMenuLayoutItem>(child.variant());
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuItemProperties &item)
{
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuItemProperties &item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuEvent &event)
{
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuEvent &event)
{
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

DBusMenuExporter::DBusMenuExporter(QObject *parent)
    : QObject(parent)
{
    registerTypes();
}

void DBusMenuExporter::registerTypes()
{
    // The static's initialiser runs once per process however many exporters are made. The list
    // types need registering as well, because GetGroupProperties and EventGroup carry them as
    // whole values.
    static const bool registered = [] {
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<DBusMenuItemProperties>();
        qDBusRegisterMetaType<QList<DBusMenuItemProperties>>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<QList<DBusMenuEvent>>();
        return true;
    }();
    Q_UNUSED(registered);
}

void DBusMenuExporter::setMenu(QMenu *menu)
{
    // A QPointer, so a menu deleted elsewhere reads as null here and the export becomes empty
    // instead of dangling.
    m_menu = menu;
    if (menu)
        new MenuWatch(menu, [this] { onMenuChanged(); });
    onMenuChanged();
}

void DBusMenuExporter::onMenuChanged()
{
    // Raised before the signal, so that a panel reading the layout in answer gets at least the
    // revision it was told. Parent 0 is the root, which means the whole menu is to be read again.
    // The count starts at 1, so the first setMenu announces 2.
    ++m_revision;
    emit layoutChanged(m_revision, 0);
}

QAction *DBusMenuExporter::actionOf(int id) const
{
    if (!m_menu || id < 1)
        return nullptr;
    // Ids count from 1 and follow the position: with three entries, removing the first makes the
    // former entry 2 answer to id 1. A panel's ids therefore hold only until the next layout
    // change.
    const QList<QAction *> actions = m_menu->actions();
    return id <= actions.size() ? actions[id - 1] : nullptr;
}

QVariantMap DBusMenuExporter::entryProperties(int id) const
{
    // The root is no action but must not come back empty, since EventGroup takes an empty map for
    // an unknown id.
    if (id == 0)
        return {{QStringLiteral("children-display"), QStringLiteral("submenu")}};
    const QAction *action = actionOf(id);
    if (!action)
        return {};
    if (action->isSeparator())
        return {{QStringLiteral("type"), QStringLiteral("separator")},
                {QStringLiteral("visible"), action->isVisible()}};
    QVariantMap properties{{QStringLiteral("label"), dbusLabel(action->text())},
                           {QStringLiteral("enabled"), action->isEnabled()},
                           {QStringLiteral("visible"), action->isVisible()}};
    if (action->isCheckable()) {
        properties.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
        properties.insert(QStringLiteral("toggle-state"), action->isChecked() ? 1 : 0);
    }
    return properties;
}

DBusMenuLayoutItem DBusMenuExporter::layout() const
{
    DBusMenuLayoutItem root{0, entryProperties(0), {}};
    const qsizetype count = m_menu ? m_menu->actions().size() : 0;
    // Hidden actions and separators take an id too, so that ids here and in actionOf stay in step;
    // the visible property tells the panel what to leave out. Entries get no children, so the tree
    // is one level deep.
    for (int id = 1; id <= count; ++id)
        root.children << DBusMenuLayoutItem{id, entryProperties(id), {}};
    return root;
}

bool DBusMenuExporter::activate(int id)
{
    QAction *action = actionOf(id);
    // Id 0 ends here as well, because actionOf has no action for the root. True means the trigger
    // was queued, not that it has run; if the action is deleted first, Qt drops the call.
    if (!action || action->isSeparator() || !action->isEnabled())
        return false;
    // After the panel's call has had its answer: the action may end the program.
    QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
    return true;
}

// --- the D-Bus face ----------------------------------------------------------------------

DBusMenuAdaptor::DBusMenuAdaptor(DBusMenuExporter *menu)
    : QDBusAbstractAdaptor(menu)
    , m_menu(menu)
{
    // The adaptor is a child of the exporter, so m_menu stays valid for as long as the adaptor
    // lives.
    connect(menu, &DBusMenuExporter::layoutChanged, this, &DBusMenuAdaptor::LayoutUpdated);
}

uint DBusMenuAdaptor::GetLayout(int parentId, int recursionDepth, const QStringList &propertyNames,
                                DBusMenuLayoutItem &layout)
{
    Q_UNUSED(propertyNames);
    layout = m_menu->layout();
    // Any entry but the root is a leaf, so its answer is the entry alone under the id asked for.
    // For the root, depth 0 means no children, and every other depth gives the same full list, as
    // there is just one level.
    if (parentId != 0) {
        const QVariantMap properties = m_menu->entryProperties(parentId);
        layout = DBusMenuLayoutItem{parentId, properties, {}};
    } else if (recursionDepth == 0) {
        layout.children.clear();
    }
    return m_menu->revision();
}

QList<DBusMenuItemProperties> DBusMenuAdaptor::GetGroupProperties(const QList<int> &ids,
                                                                  const QStringList &propertyNames)
{
    Q_UNUSED(propertyNames);
    QList<DBusMenuItemProperties> entries;
    for (const int id : ids)
        entries << DBusMenuItemProperties{id, m_menu->entryProperties(id)};
    return entries;
}

QDBusVariant DBusMenuAdaptor::GetProperty(int id, const QString &name)
{
    return QDBusVariant(m_menu->entryProperties(id).value(name));
}

void DBusMenuAdaptor::Event(int id, const QString &eventId, const QDBusVariant &data,
                            uint timestamp)
{
    Q_UNUSED(data);
    Q_UNUSED(timestamp);
    // Other events, such as hovering, are accepted and have no effect.
    if (eventId == QStringLiteral("clicked"))
        m_menu->activate(id);
}

QList<int> DBusMenuAdaptor::EventGroup(const QList<DBusMenuEvent> &events)
{
    QList<int> unknown;
    for (const DBusMenuEvent &event : events) {
        // Known ids are handled even when others in the group fail: with a menu of three entries,
        // events for 1 and 9 act on 1 and return 9.
        if (m_menu->entryProperties(event.id).isEmpty())
            unknown << event.id;
        else
            Event(event.id, event.eventId, event.data, event.timestamp);
    }
    return unknown;
}

bool DBusMenuAdaptor::AboutToShow(int id)
{
    Q_UNUSED(id);
    return false; // the layout is always current
}

QList<int> DBusMenuAdaptor::AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors)
{
    Q_UNUSED(ids);
    idErrors.clear();
    return {};
}
