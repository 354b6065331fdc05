/*
 * Runs the server list's export and import from the command line and returns the process's exit
 * code. Both functions check their arguments first, open the database only once those hold, and
 * write errors to stderr. They share the static connection ModuleDB::Conn: openServerList opens
 * it, and each path after a successful open closes it before returning. The codes are 0 for
 * success, 1 for a failure, 2 for an import that left bad lines out, and 64 for a wrong call.
 */
#include "app/serverlistverbs.h"

#include "platform/apppath.h"
#include "platform/exporttarget.h"
#include "store/moduledb.h"
#include "store/serverlistcsv.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace {

// The file named after the verb; empty when there is none.
QString fileArgument(const QStringList &arguments)
{
    // Index 0 is the program and index 1 the verb, so a file needs at least three arguments.
    return arguments.size() >= 3 ? arguments[2] : QString();
}

// On success the connection stays open, and the caller has to call ModuleDB::CloseDB on every way
// out.
bool openServerList()
{
    ModuleDB::sDBPath = GetAppPath() + QStringLiteral("ServerList.mdb");
    if (ModuleDB::Conn.Open(ModuleDB::GetConnStr()))
        return true;
    QTextStream(stderr) << QCoreApplication::translate("ServerListVerbs", "数据库：连接失败 %1: %2")
                               .arg(ModuleDB::sDBPath, ModuleDB::Conn.errorDescription())
                        << Qt::endl;
    return false;
}

// Returns the exit code itself, so a caller can print the usage and leave in one statement.
int usage(const QString &verb, const QString &options = QString())
{
    QTextStream(stderr) << QCoreApplication::translate("ServerListVerbs",
                                                       "用法：qorvinmon %1 文件.csv%2")
                               .arg(verb, options)
                        << Qt::endl;
    return 64;
}

// The value of `--encoding NAME` or `--encoding=NAME` after the file; nullopt when absent.
// `bad` is set when the option is there without a known name.
std::optional<CsvEncoding> encodingArgument(const QStringList &arguments, bool &bad)
{
    bad = false;
    for (qsizetype i = 3; i < arguments.size(); ++i) {
        QString name;
        // An `--encoding` that ends the line has no value to take; it fails both tests and ends as
        // bad.
        if (arguments[i] == u"--encoding" && i + 1 < arguments.size())
            name = arguments[i + 1];
        else if (arguments[i].startsWith(u"--encoding="))
            name = arguments[i].mid(11);
        else {
            bad = true;
            return std::nullopt;
        }
        const std::optional<CsvEncoding> encoding = CsvEncodingFromName(name);
        bad = !encoding;
        return encoding;
    }
    return std::nullopt;
}

} // namespace

int RunExportServers(const QStringList &arguments)
{
    const QString path = fileArgument(arguments);
    if (path.isEmpty())
        return usage(QStringLiteral("--export-servers"));
    // Asked before the database is opened, so a refused target leaves nothing to close.
    if (const QString refusal = ExportTargetRefusal(path); !refusal.isEmpty()) {
        QTextStream(stderr) << refusal << Qt::endl;
        return 1;
    }
    if (!openServerList())
        return 1;
    QString error;
    const QByteArray bytes = ExportServerList(error);
    ModuleDB::CloseDB();
    // The error text is a local string, so one CloseDB before this test serves both outcomes.
    if (!error.isEmpty()) {
        QTextStream(stderr) << error << Qt::endl;
        return 1;
    }
    QSaveFile file(path);
    // The order matters: commit runs only after a complete write. QSaveFile writes to a temporary
    // file until then, so a failed open, write or commit leaves an existing file at this path as
    // it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        QTextStream(stderr) << QCoreApplication::translate("ServerListVerbs", "无法写入 %1：%2")
                                   .arg(path, file.errorString())
                            << Qt::endl;
        return 1;
    }
    return 0;
}

int RunImportServers(const QStringList &arguments)
{
    const QString path = fileArgument(arguments);
    bool badEncoding = false;
    const std::optional<CsvEncoding> encoding = encodingArgument(arguments, badEncoding);
    if (path.isEmpty() || badEncoding)
        return usage(QStringLiteral("--import-servers"),
                     QStringLiteral(" [--encoding %1]").arg(CsvEncodingChoices().join(u'|')));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << QCoreApplication::translate("ServerListVerbs", "无法读取 %1：%2")
                                   .arg(path, file.errorString())
                            << Qt::endl;
        return 1;
    }
    // The whole file is in memory before the database opens, so an unreadable file needs no
    // CloseDB.
    const QByteArray bytes = file.readAll();
    if (!openServerList())
        return 1;
    const ImportPlan plan = PlanServerImport(bytes, encoding);
    if (plan.encodingGuessed) {
        // Without a window to check the names in, a guess is not taken.
        ModuleDB::CloseDB();
        QTextStream(stderr) << QCoreApplication::translate(
                                   "ServerListVerbs",
                                   "%1 不是 UTF-8：可能是 GB18030，也可能是 Latin-1 或 "
                                   "Windows-1252；请用 --encoding 指定（%2）；未导入任何内容")
                                   .arg(path, CsvEncodingChoices().join(u'|'))
                            << Qt::endl;
        return 1;
    }
    // The verdicts are printed before anything is imported, so they stand on stdout even when
    // ImportServers then fails.
    QTextStream out(stdout);
    for (const QString &line : ImportReport(plan))
        out << line << Qt::endl;
    const QString failed = ImportServers(plan);
    ModuleDB::CloseDB();
    if (!failed.isEmpty()) {
        QTextStream(stderr) << failed << Qt::endl;
        return 1;
    }
    // With ten good lines and two bad ones the good ones are in the list and the result is 2,
    // which lets a script tell a partial import from a complete one.
    return plan.Count(ImportLine::Verdict::Bad) > 0 ? 2 : 0;
}
