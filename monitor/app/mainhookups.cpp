/*
 * Connects the main window to the database, the history and the services. The services are built
 * with the engine but run only from startServices; openStores creates the history and closeStores
 * releases it before the database closes.
 */
#include "app/mainhookups.h"

#include "app/historyhookup.h"
#include "config/moduleini.h"
#include "config/privatesettingsfile.h"
#include "config/servicesettings.h"
#include "platform/apppath.h"
#include "store/moduledb.h"
#include "ui/dialogs/messagebox.h"

#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>
#include <cstdio>

MainHookups::MainHookups(MonitorEngine &engine)
    : m_engine(engine)
    , m_services(engine,
                 [](const QString &line) { std::fprintf(stderr, "%s\n", qPrintable(line)); })
{}

// Defaulted here because the unique_ptr needs the full HistoryHookup type to delete it.
MainHookups::~MainHookups() = default;

void MainHookups::openStores(QMainWindow &window, MonitorScreen &screen)
{
    ModuleDB::sDBPath = GetAppPath() + QStringLiteral("ServerList.mdb");
    ModuleDB::OpenDB(screen);
    m_history = std::make_unique<HistoryHookup>(m_engine, window.statusBar(), &window);
}

void MainHookups::startServices(QWidget &window, const QString &title)
{
    const ServiceSettings services = ReadServiceSettings();
    QStringList refused = m_services.Start(services);
    bool notPrivate = false;
    // The flag decides, not the text: a message that comes without notPrivate set is not shown.
    if (const QString privacy = KeepSettingsFilePrivate(GetIniPath(), services, notPrivate);
        notPrivate)
        refused << privacy;
    if (refused.isEmpty())
        return;
    // Shown once the window is up: the load sequence runs before it is.
    QTimer::singleShot(0, &window, [&window, title, refused] {
        // The window is the timer's context object, so if it is destroyed first the call is
        // dropped and the captured reference is not used.
        ShowMessageBox(&window, QMessageBox::Warning, title, refused.join(u'\n'));
    });
}

void MainHookups::closeStores()
{
    m_history.reset();
    ModuleDB::CloseDB();
}
