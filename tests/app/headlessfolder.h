#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sqlite3.h>

// A program folder of its own for the real program: a copy of the executable beside a
// database made from the shipped script and a settings file, so the program started
// from there reads and writes only this folder.
class HeadlessFolder
{
public:
    struct Server
    {
        QString name;
        QString address;
        int port;
        QString request;
        QString reply;
    };

    // Empty text when the folder is ready, else why not.
    QString Make(const std::vector<Server> &servers, const QByteArray &ini)
    {
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        if (!QFile::copy(QStringLiteral(QORVINMON_EXECUTABLE), Executable()))
            return QStringLiteral("cannot copy the program");
        QProcess tool;
        tool.start(QStringLiteral(QORVINMON_MAKEDB),
                   {QStringLiteral(QORVINMON_SERVERLIST_SQL), Path("ServerList.mdb")});
        if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
            return QStringLiteral("qorvinmon_makedb failed");
        sqlite3 *db = nullptr;
        if (sqlite3_open(Path("ServerList.mdb").toUtf8().constData(), &db) != SQLITE_OK)
            return QStringLiteral("cannot open the database");
        sqlite3_exec(db, "delete from ServerList", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(
            db,
            "insert into ServerList (DisplayName, IPAddress, Port, PostData, "
            "ReplyData, AddTime, InUse) values (?, ?, ?, ?, ?, '2026/12/1 9:00:00', 1)",
            -1, &insert, nullptr);
        QString error;
        for (const Server &s : servers) {
            const QByteArray texts[] = {s.name.toUtf8(), s.address.toUtf8(), s.request.toUtf8(),
                                        s.reply.toUtf8()};
            sqlite3_bind_text(insert, 1, texts[0].constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, texts[1].constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 3, s.port);
            sqlite3_bind_text(insert, 4, texts[2].constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 5, texts[3].constData(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(insert) != SQLITE_DONE)
                error = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_close(db);
        if (!error.isEmpty())
            return error;
        QFile file(Path("VivUrireConfig.ini"));
        if (!file.open(QIODevice::WriteOnly) || file.write(ini) != ini.size())
            return QStringLiteral("cannot write the settings file");
        return {};
    }

    QString Path(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    QString Executable() const { return Path("qorvinmon"); }

private:
    QTemporaryDir m_dir;
};

// A program started by a test, ended by its PID when the test ends however it ends.
class ChildProgram
{
public:
    ChildProgram() = default;
    ChildProgram(const ChildProgram &) = delete;
    ChildProgram &operator=(const ChildProgram &) = delete;
    ~ChildProgram()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.kill();
        process.waitForFinished(5000);
    }

    bool Start(const QString &program, const QStringList &arguments)
    {
        QObject::connect(&process, &QProcess::readyReadStandardError,
                         [this] { standardError += process.readAllStandardError(); });
        process.start(program, arguments);
        return process.waitForStarted(10000);
    }
    // Waits while the event loop runs, so servers of the test process go on answering.
    bool WaitForExit(int limitMs)
    {
        const bool ended =
            QTest::qWaitFor([this] { return process.state() == QProcess::NotRunning; }, limitMs);
        standardError += process.readAllStandardError();
        return ended;
    }

    QProcess process;
    QByteArray standardError;
};

// A free loopback port: a server is opened on one and closed again.
inline quint16 FreeLoopbackPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}
