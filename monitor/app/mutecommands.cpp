/*
 * Adds mute and unmute entries to menus and shows the resulting silence in the rows and the tray
 * tooltip. A click turns its target into a server ID, or into the key for all servers, changes the
 * alarm policy, rewrites the row tooltips and emits mutesChanged(). The policy holds the mutes; no
 * copy is kept here, so the texts are worked out from the policy and its clock when they are
 * needed.
 */
#include "app/mutecommands.h"

#include "engine/alarmpolicy.h"
#include "table/monitortable.h"
#include "table/numerictext.h"
#include "ui/resultlist/resultlist.h"

#include <QCoreApplication>
#include <QMenu>

namespace {

// A mute that runs out, or a maintenance period that begins, can show in the tooltips up to this
// much late.
constexpr int RefreshMs = 30000;

// An invalid time stands for a mute without an end.
QString untilText(const QDateTime &until)
{
    if (!until.isValid())
        return QCoreApplication::translate("MuteCommands", "直到取消静音");
    return QCoreApplication::translate("MuteCommands", "至%1")
        .arg(
            until.toLocalTime().toString(QCoreApplication::translate("DateFormat", "MM-dd HH:mm")));
}

} // namespace

MuteCommands::MuteCommands(AlarmPolicy &policy, MonitorTable &table, ResultList &list,
                           QObject *parent)
    : QObject(parent)
    , m_policy(policy)
    , m_table(table)
    , m_list(list)
{
    m_refresh.setInterval(RefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &MuteCommands::refreshRows);
    m_refresh.start();
}

void MuteCommands::addTo(QMenu &menu, Target target)
{
    // The suffix keeps the object names of the two menus apart: the four-hour entry is Menu_Mute4h
    // for the row and Menu_Mute4hAll for all servers.
    const QString suffix = target == Target::AllServers ? QStringLiteral("All") : QString();
    QMenu *hours = menu.addMenu(QCoreApplication::translate("MuteCommands", "静音"));
    hours->setObjectName(QStringLiteral("Menu_Mute") + suffix);
    hours->menuAction()->setObjectName(hours->objectName());
    const std::pair<int, const char *> choices[] = {
        {1, QT_TRANSLATE_NOOP("MuteCommands", "1小时")},
        {4, QT_TRANSLATE_NOOP("MuteCommands", "4小时")},
        {8, QT_TRANSLATE_NOOP("MuteCommands", "8小时")},
        {0, QT_TRANSLATE_NOOP("MuteCommands", "直到取消静音")}};
    for (const auto &[count, caption] : choices) {
        QAction *choice = hours->addAction(QCoreApplication::translate("MuteCommands", caption));
        choice->setObjectName(QStringLiteral("Menu_Mute%1h").arg(count) + suffix);
        connect(choice, &QAction::triggered, this,
                [this, target, count = count] { mute(target, count); });
    }
    QAction *unmuteAction = menu.addAction(QCoreApplication::translate("MuteCommands", "取消静音"));
    unmuteAction->setObjectName(QStringLiteral("Menu_Unmute") + suffix);
    connect(unmuteAction, &QAction::triggered, this, [this, target] { unmute(target); });
    // The row menu offers the entries only while a row is current.
    connect(&menu, &QMenu::aboutToShow, this, [this, target, hours, unmuteAction] {
        // Looked up at each opening, since the current row may have changed and mutes run out with
        // time.
        const auto id = targetId(target);
        hours->setEnabled(id.has_value());
        const QDateTime now = m_policy.clock().now();
        // The tray's entry lifts every silence, the row's that of its server.
        unmuteAction->setEnabled(target == Target::AllServers
                                     ? !m_policy.mutes().active(now).empty()
                                     : id && m_policy.mutes().mutedUntil(*id, now).has_value());
    });
}

std::optional<int> MuteCommands::targetId(Target target) const
{
    if (target == Target::AllServers)
        return int(AlarmMutes::AllServers);
    const auto position = m_list.selectedPosition();
    // A missing row and a row without an ID cell both end in nullopt, which makes mute() and
    // unmute() do nothing.
    const auto id = position ? m_table.CellText(*position, Column::ID) : std::nullopt;
    if (!id)
        return std::nullopt;
    return int(NumericValue(*id));
}

void MuteCommands::mute(Target target, int hours)
{
    const auto id = targetId(target);
    if (!id)
        return;
    // Four hours become 4 * 3600 = 14400 seconds from the policy's clock; 0 hours pass an invalid
    // time, which means no end.
    m_policy.mute(*id, hours > 0 ? m_policy.clock().now().addSecs(hours * 3600) : QDateTime());
    refreshRows();
    emit mutesChanged();
}

void MuteCommands::unmute(Target target)
{
    if (const auto id = targetId(target)) {
        m_policy.unmute(*id);
        refreshRows();
        emit mutesChanged();
    }
}

QString MuteCommands::quietText(int serverId) const
{
    // A mute wins over a maintenance period, so a server under both shows the mute's text.
    if (const auto until = m_policy.mutes().mutedUntil(serverId, m_policy.clock().now()))
        return QCoreApplication::translate("MuteCommands", "已静音%1，不发送告警")
            .arg(untilText(*until));
    if (m_policy.inMaintenance(serverId))
        return QCoreApplication::translate("MuteCommands", "维护时段内，不发送告警");
    return {};
}

void MuteCommands::refreshRows()
{
    for (int position = 1; position <= m_table.RowCount(); ++position) {
        const auto id = m_table.CellText(position, Column::ID);
        if (!id)
            continue;
        const QString text = quietText(int(NumericValue(*id)));
        // Only a changed text is written. Once a silence is over the text is empty, which replaces
        // the old tooltip.
        if (m_table.CellToolTip(position, Column::Status) != text)
            m_table.SetCellToolTip(position, Column::Status, text);
    }
}

QString MuteCommands::trayTipLine() const
{
    const auto active = m_policy.mutes().active(m_policy.clock().now());
    if (active.empty())
        return {};
    // A mute of all servers hides the single ones from the line.
    if (const auto all = active.find(AlarmMutes::AllServers); all != active.end())
        return QCoreApplication::translate("MuteCommands", "全部静音%1")
            .arg(untilText(all->second));
    // The silence that ends first is the one worth knowing.
    QDateTime first;
    // Mutes without an end are skipped: with ends at 10:00 and 14:00 today and one open, the line
    // counts 3 servers and names 10:00. If all are open, `first` stays invalid and untilText()
    // gives the text for no end.
    for (const auto &[id, until] : active)
        if (until.isValid() && (!first.isValid() || until < first))
            first = until;
    return QCoreApplication::translate("MuteCommands", "%1台静音%2")
        .arg(QString::number(active.size()), untilText(first));
}
