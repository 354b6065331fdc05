#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class AlarmPolicy;
class MonitorTable;
class QMenu;
class ResultList;

// "静音" and "取消静音": the row menu silences the current row's server, the tray menu
// every server, for one, four or eight hours or until unmuted. The rows show their
// silence in the status tooltip, and the tray tooltip says until when.
class MuteCommands final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MuteCommands)

public:
    enum class Target { CurrentServer, AllServers };

    MuteCommands(AlarmPolicy &policy, MonitorTable &table, ResultList &list,
                 QObject *parent = nullptr);

    // Appends the submenu "静音" and the entry "取消静音" to the menu.
    void addTo(QMenu &menu, Target target);
    // A line for the tray tooltip while anything is muted, else empty.
    QString trayTipLine() const;
    // Writes each row's silence into its status tooltip.
    void refreshRows();

signals:
    // A mute was set or lifted: the tray tooltip is due again.
    void mutesChanged();

private:
    // The server the command is for; nullopt for a row menu without a current row.
    std::optional<int> targetId(Target target) const;
    void mute(Target target, int hours); // 0: until unmuted
    void unmute(Target target);
    QString quietText(int serverId) const;

    AlarmPolicy &m_policy;
    MonitorTable &m_table;
    ResultList &m_list;
    QTimer m_refresh; // maintenance windows and timed mutes begin and end by themselves
};
