#pragma once

#include "recordingscreen.h"
#include "store/moduledb.h"
#include "table/connectionslots.h"
#include "table/monitorscreen.h"

#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <set>

struct sqlite3;

namespace storetest {
// Table cases print as their name in test listings.
template<typename Case>
requires requires(const Case &c)
{
    *c.name;
}
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}
} // namespace storetest

// Makes a server database at path from the committed script; empty text on success,
// otherwise why not.
QString MakeDatabaseFromScript(const QString &path);

// Per-position connections as a set of live positions, the way the main window keeps
// its TCP clients: creating a live position reuses it, releasing removes it.
class LiveConnections final : public ConnectionSlots
{
public:
    void ReleaseConnection(int position) override
    {
        live.erase(position);
        ++releases;
    }
    void CreateConnection(int position) override
    {
        if (!live.insert(position).second)
            ++reuses;
    }

    std::set<int> live;
    int releases = 0;
    int reuses = 0;
};

// A second, independent connection to a database file: inspects what is really stored
// and holds locks against the program's connection.
class RawDb final
{
public:
    explicit RawDb(const QString &path);
    ~RawDb();
    RawDb(const RawDb &) = delete;
    RawDb &operator=(const RawDb &) = delete;

    bool ok() const { return m_db != nullptr; }
    // Runs one statement; empty text on success, else the store's description.
    QString exec(const QString &sql, const QVariantList &params = {});
    // First column of every result row, as text ("<null>" for null).
    QStringList column(const QString &sql, const QVariantList &params = {});
    // First column of the first row; nullopt for no row or null.
    std::optional<QString> value(const QString &sql, const QVariantList &params = {});

private:
    sqlite3 *m_db = nullptr;
};

// A fresh database from the committed script in a temporary folder, opened as the
// program opens it. The shipped sample server is removed unless a test keeps it.
class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds a server through the program's insert statement; returns its ID text.
    QString addServer(const QString &name, const QString &address, const QString &port,
                      const QString &postData, const QString &replyData, bool inUse);

    QTemporaryDir m_dir;
    QString m_path;
    RecordingScreen m_screen;
    std::optional<RawDb> m_raw;
};
