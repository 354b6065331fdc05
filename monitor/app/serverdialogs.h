#pragma once

#include <QString>

class MainHookups;
class MonitorEngine;
class QWidget;
struct SqlCommand;

// The dialogs the main window opens on its servers: add, search, detail, edit, the server
// list's files, and a row's history. Each modal one opens once no task run is in progress.
// Positions are 1-based table positions; the dialogs get copies of that row's texts, taken
// when asked for, so the table may change under them.
class ServerDialogs final
{
    Q_DISABLE_COPY_MOVE(ServerDialogs)

public:
    // The dialogs open over `window`; the history comes from `hookups`.
    ServerDialogs(QWidget &window, MonitorEngine &engine, const MainHookups &hookups);

    void showAddServer();
    void showFind();
    void showServerInfo(int position);
    void showServerEdit(int position);
    // The history window of the server at `position`, when there is one.
    void showHistory(int position);
    void showAvailability();

    // Ask for the file, then export or import the server list.
    void askExportServers();
    void askImportServers();
    // The server list to and from a CSV file. The import shows its preview first; false
    // when nothing was written.
    bool exportServersTo(const QString &path);
    bool importServersFrom(const QString &path);

private:
    // Reloads the table with one statement, for the dialogs that change or search it.
    void loadServerList(const SqlCommand &command);

    QWidget &m_window;
    MonitorEngine &m_engine;
    const MainHookups &m_hookups;
};
