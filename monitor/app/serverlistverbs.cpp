#include "app/serverlistverbs.h"

#include "platform/apppath.h"
#include "store/moduledb.h"
#include "store/serverlistcsv.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace {

// The file named after the verb; empty when there is none.
QString fileArgument(const QStringList &arguments)
{
    return arguments.size() >= 3 ? arguments[2] : QString();
}

bool openServerList()
{
    ModuleDB::sDBPath = GetAppPath() + QStringLiteral("ServerList.mdb");
    if (ModuleDB::Conn.Open(ModuleDB::GetConnStr()))
        return true;
    QTextStream(stderr) << QStringLiteral("数据库：连接失败 ") << ModuleDB::sDBPath << ": "
                        << ModuleDB::Conn.errorDescription() << Qt::endl;
    return false;
}

int usage(const QString &verb)
{
    QTextStream(stderr) << QStringLiteral("用法：qorvinmon %1 文件.csv").arg(verb) << Qt::endl;
    return 64;
}

} // namespace

int RunExportServers(const QStringList &arguments)
{
    const QString path = fileArgument(arguments);
    if (path.isEmpty())
        return usage(QStringLiteral("--export-servers"));
    if (!openServerList())
        return 1;
    QString error;
    const QByteArray bytes = ExportServerList(error);
    ModuleDB::CloseDB();
    if (!error.isEmpty()) {
        QTextStream(stderr) << error << Qt::endl;
        return 1;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        QTextStream(stderr) << QStringLiteral("无法写入 %1：%2").arg(path, file.errorString())
                            << Qt::endl;
        return 1;
    }
    return 0;
}

int RunImportServers(const QStringList &arguments)
{
    const QString path = fileArgument(arguments);
    if (path.isEmpty())
        return usage(QStringLiteral("--import-servers"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << QStringLiteral("无法读取 %1：%2").arg(path, file.errorString())
                            << Qt::endl;
        return 1;
    }
    const QByteArray bytes = file.readAll();
    if (!openServerList())
        return 1;
    const ImportPlan plan = PlanServerImport(bytes);
    QTextStream out(stdout);
    for (const QString &line : ImportReport(plan))
        out << line << Qt::endl;
    const QString failed = ImportServers(plan);
    ModuleDB::CloseDB();
    if (!failed.isEmpty()) {
        QTextStream(stderr) << failed << Qt::endl;
        return 1;
    }
    return plan.Count(ImportLine::Verdict::Bad) > 0 ? 2 : 0;
}
