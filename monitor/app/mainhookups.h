#pragma once

#include "service/servicelisteners.h"

#include <QString>
#include <memory>

class HistoryHookup;
class MonitorEngine;
class MonitorScreen;
class QMainWindow;

// What the main window hooks into the engine at the start: the server database, the
// history (its recording and its status panel) and the services (the metrics endpoint and
// the alarm webhook) that the settings file asks for.
class MainHookups final
{
    Q_DISABLE_COPY_MOVE(MainHookups)

public:
    // The engine must outlive the hookups.
    explicit MainHookups(MonitorEngine &engine);
    ~MainHookups();

    // Opens the server database, telling `screen` of a failure, and starts recording the
    // history, its problems shown in `window`'s status bar.
    void openStores(QMainWindow &window, MonitorScreen &screen);
    // Starts the services. What refused to start, and a settings file that could not be
    // kept private, is shown over `window` under `title` once the window is up.
    void startServices(QWidget &window, const QString &title);
    // Tells the services whether the server list has been read (readiness, metrics).
    void setServerListLoaded(bool loaded) { m_services.setServerListLoaded(loaded); }
    // Writes what the last runs left to the history, then closes the database.
    void closeStores();

    // The history's hook-up; none before the stores are open or after they are closed.
    HistoryHookup *history() const { return m_history.get(); }

private:
    MonitorEngine &m_engine;
    ServiceListeners m_services;
    std::unique_ptr<HistoryHookup> m_history; // goes before the engine it listens to
};
