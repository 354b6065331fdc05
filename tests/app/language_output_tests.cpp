// What the real program writes for other programs is the same in every language, and
// what it says to a person follows the language: the locale, or [SETUP] LANGUAGE.

#include "headlessfolder.h"
#include "historyfiles.h"

#include <QDateTime>
#include <QProcessEnvironment>
#include <map>
#include <vector>

namespace {

// The result of one program run. A status of -1 means that it did not finish normally or could not
// be run, which differs from the 0 and 2 that the tests expect.
struct ProgramRun
{
    int status = -1;
    QByteArray out, err;
};

struct LanguageCase
{
    const char *name;
    const char *lang;    // LANG; LC_ALL and LC_MESSAGES are unset
    const char *setting; // the [SETUP] LANGUAGE value, or empty for none
    bool english;        // the program's messages are English
};

// The first three rows let the locale decide, and the C locale gives Chinese messages just as
// zh_CN does. The last two set the language against the locale, one in each direction, so the
// setting has to win. The row named "C" is also the baseline for comparing the exports.
const LanguageCase Cases[] = {
    {"C", "C.UTF-8", "", false},
    {"Chinese", "zh_CN.UTF-8", "", false},
    {"EnglishLocale", "en_US.UTF-8", "", true},
    {"EnglishSettingUnderC", "C.UTF-8", "en", true},
    {"ChineseSettingUnderEnglish", "en_US.UTF-8", "zh_CN", false},
};

class LanguageOutputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString made =
            folder.Make({{QStringLiteral("数据库服务器"), QStringLiteral("127.0.0.1"), 7001,
                          QStringLiteral("GET /\r\n"), QStringLiteral("HTTP/1.1 200 OK")},
                         {QStringLiteral("web, \"前端\""), QStringLiteral("127.0.0.2"), 7002,
                          QString(), QStringLiteral("OK")}},
                        QByteArray());
        ASSERT_TRUE(made.isEmpty()) << made.toStdString();
        // The history refers to servers by ID, so the IDs are read back from the database instead
        // of being assumed.
        const std::vector<int> ids = serverIds();
        ASSERT_EQ(ids.size(), 2u);
        // Ten minutes ago, so the results at t and t + 60 both lie in the past.
        const qint64 t = QDateTime::currentSecsSinceEpoch() - 600;
        // One success, one timeout without timings and one wrong reply, so the export has filled
        // and missing values to write.
        HistoryBatch batch = {
            Result(ids[0], t, SocketOutcome::Ok, 5, 1),
            Result(ids[0], t + 60, SocketOutcome::Timeout, std::nullopt, std::nullopt, 11010),
            Result(ids[1], t + 60, SocketOutcome::WrongReply, 7, 2)};
        // The servers' names as a user types them, Chinese and CSV quoting included.
        for (HistoryRecord &record : batch)
            record.name = record.server == ids[0] ? QStringLiteral("数据库服务器")
                                                  : QStringLiteral("web, \"前端\"");
        // The writer is local to SetUp, so it is destroyed before a test starts the program on the
        // same files.
        HistoryWriter writer(folder.Path("History.db"), folder.Path("ServerList.mdb"),
                             HistoryRetention{});
        ASSERT_TRUE(writer.open());
        writer.write(batch);
    }

    // The IDs the database gave the folder's servers, in order.
    std::vector<int> serverIds() const
    {
        // Stays empty when the database cannot be opened or the query cannot be prepared, which
        // the caller's check for two IDs reports.
        std::vector<int> ids;
        sqlite3 *db = nullptr;
        sqlite3_stmt *select = nullptr;
        if (sqlite3_open(folder.Path("ServerList.mdb").toUtf8().constData(), &db) == SQLITE_OK
            && sqlite3_prepare_v2(db, "select ID from ServerList order by ID", -1, &select, nullptr)
                   == SQLITE_OK) {
            while (sqlite3_step(select) == SQLITE_ROW)
                ids.push_back(sqlite3_column_int(select, 0));
        }
        // Both calls are also right after a failure: finalizing a null statement does nothing, and
        // SQLite wants the handle closed even if opening it failed.
        sqlite3_finalize(select);
        sqlite3_close(db);
        return ids;
    }

    // Runs the program once under the case's language and collects its output. Each early return
    // gives the default ProgramRun with status -1, so the caller's status check fails.
    ProgramRun run(const LanguageCase &c, const QStringList &arguments)
    {
        QFile ini(folder.Path("VivUrireConfig.ini"));
        // A case without a setting writes an empty file. Opening it for writing truncates it, so
        // the language of the preceding case cannot carry over.
        const QByteArray settings =
            *c.setting ? QByteArray("[SETUP]\nLANGUAGE=") + c.setting + '\n' : QByteArray();
        if (!ini.open(QIODevice::WriteOnly) || ini.write(settings) != settings.size())
            return {};
        // Closing flushes the settings to disk before the program reads them.
        ini.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // LC_ALL and LC_MESSAGES take precedence over LANG and would hide the case's locale.
        // Without the display variables, the program cannot lean on the desktop of whoever runs
        // the tests.
        for (const char *name :
             {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("LANG"), QString::fromLatin1(c.lang));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(folder.Executable(), arguments);
        if (!process.waitForFinished(30000))
            return {};
        // A crashed program has no meaningful exit code, so it is reported as -1.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput(), process.readAllStandardError()};
    }

    HeadlessFolder folder;
};

TEST_F(LanguageOutputTest, ExportsAreTheSameBytesInEveryLanguage)
{
    std::map<std::string, QByteArray> history, servers;
    for (const LanguageCase &c : Cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun exported = run(c, {QStringLiteral("--export-history")});
        ASSERT_EQ(exported.status, 0) << exported.err.toStdString();
        history[c.name] = exported.out;
        const QString csv = folder.Path("servers.csv");
        // Removed first, so a run that writes nothing cannot pass with the file of the preceding
        // language.
        QFile::remove(csv);
        const ProgramRun list = run(c, {QStringLiteral("--export-servers"), csv});
        ASSERT_EQ(list.status, 0) << list.err.toStdString();
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        servers[c.name] = file.readAll();
    }
    // The stored Chinese reaches the files as it is, whatever the language.
    EXPECT_TRUE(history["C"].contains("数据库服务器")) << history["C"].toStdString();
    EXPECT_TRUE(servers["C"].contains("数据库服务器")) << servers["C"].toStdString();
    // Compared only after every case has run. The Chinese check above keeps this from passing on
    // exports that are all empty.
    for (const LanguageCase &c : Cases) {
        EXPECT_EQ(history[c.name], history["C"]) << c.name;
        EXPECT_EQ(servers[c.name], servers["C"]) << c.name;
    }
}

TEST_F(LanguageOutputTest, MessagesFollowTheChosenLanguage)
{
    for (const LanguageCase &c : Cases) {
        SCOPED_TRACE(c.name);
        // An unknown argument makes the program refuse with status 2 and explain itself on
        // standard error, which gives a message to compare without exporting anything.
        const ProgramRun refused = run(c, {QStringLiteral("--export-history"),
                                           QStringLiteral("--bogus"), QStringLiteral("1")});
        EXPECT_EQ(refused.status, 2);
        const QString said = QString::fromUtf8(refused.err);
        if (c.english) {
            EXPECT_TRUE(said.startsWith(QStringLiteral("Unknown argument: --bogus\nUsage: ")))
                << said.toStdString();
        } else {
            // The Chinese text uses full-width colons, so punctuation is translated too, while the
            // argument's name stays as typed.
            EXPECT_TRUE(said.startsWith(QStringLiteral("未知的参数：--bogus\n用法：")))
                << said.toStdString();
        }
    }
}

} // namespace
