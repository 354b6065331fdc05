// Build tool: makes the server database from its SQL script when the database file does
// not exist yet. An existing database keeps every server; given the templates earlier
// versions shipped, its senddata rows that still hold one of them get the current
// templates of their port instead. A file that is not such a database is left exactly as
// it is, and so is a database whose templates are already current.
//
// usage: qorvinmon_makedb <script.sql> <database file> [<earlier templates.sql>]

#include <sqlite3.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool pathTaken(const fs::path &path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec)); // a dangling link counts too
}

bool readScript(const fs::path &path, std::string &script)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    script = text.str();
    return bool(in) || in.eof();
}

bool exec(sqlite3 *db, const std::string &sql, std::string &error)
{
    char *message = nullptr;
    const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok)
        error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return ok;
}

// The first column of the first row of a query, as a number; -1 on failure.
long long count(sqlite3 *db, const char *sql, std::string &error)
{
    sqlite3_stmt *statement = nullptr;
    long long value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    else
        error = sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    return value;
}

bool runScript(const fs::path &database, const std::string &script, std::string &error)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return false;
    }
    const bool ok = exec(db, script, error);
    return sqlite3_close(db) == SQLITE_OK && ok;
}

// Rows of the existing database's senddata that equal a template some version shipped
// but not the current template of their port: those are replaced. Every column is
// compared exactly (IS: null equals null), so a row the user changed in any way stays.
const char *const StaleRows = R"(
    CREATE TEMP TABLE stale AS
    SELECT o.rowid AS id, o.port AS port FROM old.senddata o
    WHERE EXISTS (SELECT 1 FROM earlier_senddata e
                  WHERE e.port IS o.port AND e.SendData IS o.SendData
                    AND e.ReplyData IS o.ReplyData AND e.ServerType IS o.ServerType)
      AND NOT EXISTS (SELECT 1 FROM main.senddata c
                      WHERE c.port IS o.port AND c.SendData IS o.SendData
                        AND c.ReplyData IS o.ReplyData AND c.ServerType IS o.ServerType);
)";

const char *const ReplaceStaleRows = R"(
    BEGIN IMMEDIATE;
    DELETE FROM old.senddata WHERE rowid IN (SELECT id FROM stale);
    INSERT INTO old.senddata (port, SendData, ReplyData, ServerType)
    SELECT c.port, c.SendData, c.ReplyData, c.ServerType FROM main.senddata c
    WHERE c.port IN (SELECT port FROM stale)
      AND NOT EXISTS (SELECT 1 FROM old.senddata o
                      WHERE o.port IS c.port AND o.SendData IS c.SendData
                        AND o.ReplyData IS c.ReplyData AND o.ServerType IS c.ServerType)
    ORDER BY c.rowid;
    COMMIT;
)";

// The current templates come from the script run into a database in memory, the earlier
// ones from their own script; the existing file is attached and only its senddata is
// written, in one transaction, and only when a row is stale.
bool upgradeTemplates(const fs::path &database, const std::string &script,
                      const std::string &earlier, long long &replaced, std::string &error)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 5000); // the monitor may be reading the file just now
    sqlite3_stmt *attach = nullptr;
    bool ok =
        exec(db, script, error) && exec(db, earlier, error)
        && sqlite3_prepare_v2(db, "ATTACH DATABASE ? AS old", -1, &attach, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_bind_text(attach, 1, database.c_str(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(attach) == SQLITE_DONE;
        if (!ok)
            error = sqlite3_errmsg(db);
    } else if (error.empty()) {
        error = sqlite3_errmsg(db);
    }
    sqlite3_finalize(attach);
    ok = ok && exec(db, StaleRows, error);
    replaced = ok ? count(db, "SELECT count(*) FROM stale", error) : -1;
    ok = ok && replaced >= 0;
    if (ok && replaced > 0 && !exec(db, ReplaceStaleRows, error)) {
        std::string ignored;
        exec(db, "ROLLBACK", ignored);
        ok = false;
    }
    sqlite3_close(db);
    return ok;
}

// An existing database keeps its servers; only its request templates follow the script.
int upgradeExisting(const fs::path &target, const std::string &script, const char *earlierPath)
{
    std::error_code ec;
    if (!fs::is_regular_file(target, ec)) // attaching would create a link's target
        return 0;
    std::string earlier;
    if (!readScript(earlierPath, earlier)) {
        std::cerr << "cannot read " << earlierPath << '\n';
        return 1;
    }
    // A file this tool cannot upgrade is the user's business: it stays as it is and
    // the build goes on.
    long long replaced = 0;
    std::string error;
    if (!upgradeTemplates(target, script, earlier, replaced, error))
        std::cerr << "templates of " << target.string() << " left as they are: " << error << '\n';
    else if (replaced > 0)
        std::cout << "updated " << replaced << " request template(s) in " << target.string()
                  << '\n';
    return 0;
}

int makeNew(const fs::path &target, const std::string &script)
{
    std::error_code ec;
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), ec);

    // Built beside the target under another name and linked into place, so a half-made
    // database never carries the real name and an existing file is never replaced.
    fs::path building = target;
    building += ".building";
    fs::remove(building, ec);
    std::string error;
    if (!runScript(building, script, error)) {
        std::cerr << "cannot make " << target << ": " << error << '\n';
        fs::remove(building, ec);
        return 1;
    }
    fs::create_hard_link(building, target, ec);
    if (ec && ec != std::errc::file_exists && !pathTaken(target))
        fs::rename(building, target, ec); // file system without hard links
    fs::remove(building, ec);
    if (!pathTaken(target)) {
        std::cerr << "cannot create " << target << '\n';
        return 1;
    }
    std::cout << "made " << target.string() << '\n';
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: " << argv[0]
                  << " <script.sql> <database file> [<earlier templates.sql>]\n";
        return 2;
    }
    const fs::path scriptPath = argv[1];
    const fs::path target = argv[2];
    const bool exists = pathTaken(target);
    if (exists && argc == 3)
        return 0;

    std::string script;
    if (!readScript(scriptPath, script)) {
        std::cerr << "cannot read " << scriptPath << '\n';
        return 1;
    }
    return exists ? upgradeExisting(target, script, argv[3]) : makeNew(target, script);
}
