#include "app/exporthistory.h"

#include "store/history/historycsv.h"
#include "store/history/historyfile.h"
#include "store/history/historyreader.h"
#include "table/isotime.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTextStream>
#include <cstdio>

namespace {

QString Usage()
{
    return QCoreApplication::translate(
        "ExportHistory",
        "用法：qorvinmon --export-history [--server ID] [--from 时间] [--to 时间]\n"
        "时间为日期（当天本地零点）或 ISO 8601 日期时间，例如 2026-12-21、\n"
        "2026-12-21T08:00、2026-12-21T08:00:00+08:00。\n");
}

void say(const QString &text)
{
    // The temporary stream flushes when it is destroyed at the end of the statement.
    QTextStream(stderr) << text;
}

// A bare date (the start of that local day) or an ISO 8601 date and time with optional
// seconds and offset; anything else, a time the local zone skips included, is refused.
std::optional<qint64> parseTime(const QString &text)
{
    const auto time = IsoTime::parse(text);
    return time ? std::optional<qint64>(time->toSecsSinceEpoch()) : std::nullopt;
}

bool takesValue(const QString &option)
{
    return option == QLatin1String("--server") || option == QLatin1String("--from")
           || option == QLatin1String("--to");
}

// Where an end of the range falls inside a bucket written whole, says how far the lines
// reach beyond it.
void sayWidened(const HistoryCsvFilter &filter, const HistoryPeriod &covered)
{
    if (covered.from < filter.from)
        say(QCoreApplication::translate(
                "ExportHistory",
                "注意：--from 落在只剩汇总记录的时段内，该时段整段导出，自 %1 起。\n")
                .arg(IsoTime::formatLocal(covered.from)));
    if (covered.to > filter.to)
        say(QCoreApplication::translate(
                "ExportHistory",
                "注意：--to 落在只剩汇总记录的时段内，该时段整段导出，至 %1 止。\n")
                .arg(IsoTime::formatLocal(covered.to)));
}

} // namespace

int ExportHistoryVerb(const QStringList &arguments)
{
    HistoryCsvFilter filter;
    for (qsizetype i = 0; i < arguments.size(); i += 2) {
        const QString &option = arguments[i];
        if (!takesValue(option)) {
            say(QCoreApplication::translate("ExportHistory", "未知的参数：%1\n").arg(option)
                + Usage());
            return 2;
        }
        if (i + 1 >= arguments.size()) {
            say(QCoreApplication::translate("ExportHistory", "%1 后面缺少值。\n").arg(option)
                + Usage());
            return 2;
        }
        const QString &value = arguments[i + 1];
        if (option == QLatin1String("--server")) {
            bool ok = false;
            const int id = value.toInt(&ok);
            if (!ok) {
                say(QCoreApplication::translate("ExportHistory", "服务器ID不是整数：%1\n")
                        .arg(value)
                    + Usage());
                return 2;
            }
            filter.server = id;
        } else {
            const auto time = parseTime(value);
            if (!time) {
                say(QCoreApplication::translate("ExportHistory", "无法识别的时间：%1\n").arg(value)
                    + Usage());
                return 2;
            }
            (option == QLatin1String("--from") ? filter.from : filter.to) = *time;
        }
    }

    const QString path = HistoryFilePath();
    if (!QFile::exists(path)) {
        say(QCoreApplication::translate("ExportHistory", "历史记录文件不存在：%1\n").arg(path));
        return 1;
    }
    HistoryReader reader;
    if (!reader.open(path)) {
        say(QCoreApplication::translate("ExportHistory", "无法读取历史记录文件 %1：%2\n")
                .arg(path, reader.error()));
        return 1;
    }
    QFile out;
    const auto covered = out.open(stdout, QIODevice::WriteOnly)
                             ? WriteHistoryCsv(reader, filter, out)
                             : std::nullopt;
    if (reader.readFailed()) {
        say(QCoreApplication::translate("ExportHistory", "无法读取历史记录文件 %1：%2\n")
                .arg(path, reader.error()));
        return 1;
    }
    if (!covered) {
        say(QCoreApplication::translate("ExportHistory", "无法写出历史记录：%1\n")
                .arg(out.errorString()));
        return 1;
    }
    sayWidened(filter, *covered);
    return 0;
}
