// Loads a database of 10,000 servers into the monitor table through LoadServerList and
// shows it in a tree view over the table model; reports times and peak memory.

#include "store/loadserverlist.h"
#include "store/moduledb.h"
#include "store/statements.h"
#include "table/connectionslots.h"
#include "table/monitortable.h"
#include "ui/resultlist/monitortablemodel.h"

#include "recordingscreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <cstdio>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

constexpr int ServerCount = 10000;

// Stands in for real connections and keeps just their balance, so the benchmark opens no sockets.
// Each reload has to release what the load before it created, or the balance grows past the row
// count.
class CountingConnections final : public ConnectionSlots
{
public:
    void ReleaseConnection(int) override { --live; }
    void CreateConnection(int) override { ++live; }
    int live = 0;
};

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives this in kilobytes. It is a high-water mark that never falls, so a later round
    // shows growth only where it needed more than all before it.
    return usage.ru_maxrss;
}

bool makeDatabase(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr)
        != SQLITE_OK)
        return false;
    // The transaction opened at the end of this script spans all inserts, which spares a commit to
    // disk for each of the 10,000 rows. The check refuses a Port that is not stored as an integer.
    bool ok = sqlite3_exec(db,
                           "create table ServerList (ID integer primary key autoincrement,"
                           " DisplayName text, IPAddress text,"
                           " Port integer check (typeof(Port) = 'integer'),"
                           " PostData text, ReplyData text, AddTime text, InUse integer);"
                           "begin;",
                           nullptr, nullptr, nullptr)
              == SQLITE_OK;
    sqlite3_stmt *insert = nullptr;
    ok = ok
         && sqlite3_prepare_v2(db,
                               "insert into ServerList (DisplayName, IPAddress, Port, PostData,"
                               " ReplyData, AddTime, InUse) values (?, ?, ?, ?, ?, ?, 1)",
                               -1, &insert, nullptr)
                == SQLITE_OK;
    for (int i = 0; ok && i < ServerCount; ++i) {
        const QByteArray name = QStringLiteral("服务器 %1").arg(i).toUtf8();
        // Spreads the number over the last three parts of the address, so each server gets its
        // own: 9999 becomes 10.0.39.15.
        const QByteArray address =
            QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256).toUtf8();
        // SQLite must copy this text, because the byte array is gone after this pass of the loop.
        // The literals below live as long as the program and need no copy.
        sqlite3_bind_text(insert, 1, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, address.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 3, 80 + i % 1000);
        sqlite3_bind_text(insert, 4, "GET / HTTP/1.1\r\nHOST:localhost\r\n\r\n\r\nOK!\r\n", -1,
                          SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, "HTTP/1.1 200 OK\r\n", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 6, "2024/3/5 9:07:01", -1, SQLITE_STATIC);
        // The statement has to be reset before the next row can be bound to it.
        ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    // Also reached when preparing failed; the pointer is then null, which SQLite accepts. The
    // statement has to be gone before the database can be closed.
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    // Lets the benchmark run without a display unless the caller chose a platform. Qt reads this
    // while the application object is built, so it must be set before that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ServerList.mdb"));
    QElapsedTimer timer;
    timer.start();
    if (!makeDatabase(path)) {
        std::fprintf(stderr, "cannot make the database\n");
        return 1;
    }
    // Returns the time so far and starts again, which keeps the making of the database out of the
    // loading times.
    const qint64 makeMs = timer.restart();
    const long baseKb = peakKilobytes();

    RecordingScreen screen; // the store writes one panel
    ModuleDB::sDBPath = path;
    ModuleDB::OpenDB(screen);
    MonitorTable table;
    MonitorTableModel model(table);
    QTreeView view;
    view.setRootIsDecorated(false);
    // Lets the view take one row's height for all instead of measuring 10,000 rows.
    view.setUniformRowHeights(true);
    view.setModel(&model);
    view.resize(1200, 800);
    view.show();
    // Shows the empty window first, so that its first painting is not charged to the first load.
    QCoreApplication::processEvents();
    CountingConnections connections;

    std::printf("servers: %d, database made in %lld ms, peak before loading %ld kB\n", ServerCount,
                makeMs, baseKb);
    // The first round fills an empty table; the next two replace 10,000 rows, as a reload does.
    for (int round = 1; round <= 3; ++round) {
        timer.restart();
        LoadServerList(table, connections, SelectMonitoredServers());
        const qint64 loadMs = timer.restart();
        QCoreApplication::processEvents(); // the view takes the reset and paints
        view.viewport()->repaint();
        const qint64 viewMs = timer.elapsed();
        std::printf("load %d: %d rows, LoadServerList %lld ms, view %lld ms, peak %ld kB\n", round,
                    table.RowCount(), loadMs, viewMs, peakKilobytes());
    }
    // Scroll the whole list a page at a time, painting each page, and report the slowest page.
    QScrollBar *bar = view.verticalScrollBar();
    qint64 slowestPageMs = 0;
    int pages = 0;
    timer.restart();
    // The step is at least 1, since a page step of 0 would keep the loop at the same value
    // forever.
    for (int value = 0; value <= bar->maximum(); value += std::max(1, bar->pageStep())) {
        QElapsedTimer page;
        page.start();
        bar->setValue(value);
        view.viewport()->repaint();
        slowestPageMs = std::max(slowestPageMs, page.elapsed());
        ++pages;
    }
    std::printf("scrolled %d pages in %lld ms, slowest page %lld ms\n", pages,
                static_cast<long long>(timer.elapsed()), static_cast<long long>(slowestPageMs));
    // After three loads both counts must still be 10,000, not 30,000: a reload replaces rows and
    // connections.
    if (table.RowCount() != ServerCount || connections.live != ServerCount) {
        std::fprintf(stderr, "wrong row or connection count\n");
        return 1;
    }
    // The record set is closed before the connection it reads from.
    ModuleDB::Rs.Close();
    ModuleDB::CloseDB();
    return 0;
}
