// Build tool: makes the server database from its SQL script when the database file does
// not exist yet. An existing file is left exactly as it is, whatever it holds.
//
// usage: qorvinmon_makedb <script.sql> <database file>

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

bool runScript(const fs::path &database, const std::string &script, std::string &error)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return false;
    }
    char *message = nullptr;
    const bool ok = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok)
        error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return sqlite3_close(db) == SQLITE_OK && ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " <script.sql> <database file>\n";
        return 2;
    }
    const fs::path scriptPath = argv[1];
    const fs::path target = argv[2];
    if (pathTaken(target))
        return 0;

    std::string script;
    if (!readScript(scriptPath, script)) {
        std::cerr << "cannot read " << scriptPath << '\n';
        return 1;
    }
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
