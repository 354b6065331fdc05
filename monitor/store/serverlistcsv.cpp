/*
 * Writes the server list as CSV and reads it back in two stages. PlanServerImport decodes and
 * parses the bytes, checks the header, lets judge rule on each record and marks those already
 * stored or seen earlier in the file as duplicates, without writing anything. ImportServers takes
 * that plan, reads the stored servers again and inserts what is still new in one transaction.
 * ImportReport puts the plan into words. Database access goes through ModuleDB's shared connection
 * and result set, so the database has to be open first.
 */
#include "store/serverlistcsv.h"

#include "store/moduledb.h"

#include <QCoreApplication>
#include <QSet>
#include <algorithm>

namespace {

// Must equal the number of names in ServerCsvHeader; judge relies on it before using the indexes 0
// to 5.
constexpr int ColumnCount = 6;

// The texts that make two servers the same row.
QString identity(const ServerFields &f)
{
    // The separator keeps neighbouring fields apart: without it "a", "bc" and "ab", "c" would join
    // to the same text. Letter case counts, and so does InUse: the same server enabled and
    // disabled gives two identities.
    return QStringList{f.DisplayName, f.IPAddress,
                       f.Port,        f.PostData,
                       f.ReplyData,   f.InUse ? QStringLiteral("1") : QStringLiteral("0")}
        .join(QChar(u'\x1f'));
}

// Every server of the open database; false when they cannot be read.
bool storedServers(std::vector<ServerFields> &servers, QString &error)
{
    RecordSet &rs = ModuleDB::Rs;
    if (rs.State() == DbState::Open)
        rs.Close();
    const SqlCommand select{QStringLiteral("select * from ServerList order by ID"), {}};
    if (!rs.Open(select, ModuleDB::Conn)) {
        error = ModuleDB::FailureText(select.text, rs.errorDescription());
        return false;
    }
    for (; !rs.Eof(); rs.MoveNext()) {
        const auto text = [&](QStringView column) {
            return rs.fieldText(column).value_or(QString());
        };
        // A null column reads as empty text, and anything but 1 in InUse counts as not enabled.
        servers.push_back({text(u"DisplayName"), text(u"IPAddress"), text(u"Port"),
                           text(u"PostData"), text(u"ReplyData"), text(u"InUse") == u"1"});
    }
    rs.Close();
    return true;
}

// The verdict starts as Bad and becomes Import only in the last branch, so a failed check just
// sets its reason. The first check that fails decides which reason is given.
ImportLine judge(const CsvRecord &record)
{
    ImportLine line;
    line.line = record.line;
    QStringList f;
    // Takes off the guard that ExportServerList adds; otherwise a guarded text would not match its
    // stored server.
    for (const QString &field : record.fields)
        f << CsvFormulaUnguarded(field);
    if (f.size() != ColumnCount) {
        line.reason = QCoreApplication::translate("ServerListCsv", "列数应为 %1，实为 %2")
                          .arg(ColumnCount)
                          .arg(f.size());
        return line;
    }
    // Filled before the checks, so a Bad line with the right column count still carries its texts.
    // The enabled flag is provisional: "2" gives true here but is refused below. Name and address
    // keep their outer blanks; they are trimmed only for the emptiness checks.
    line.fields = {f[0], f[1], f[2].trimmed(), f[3], f[4], f[5].trimmed() != u"0"};
    bool portOk = false;
    const int port = line.fields.Port.toInt(&portOk);
    if (f[0].trimmed().isEmpty())
        line.reason = QCoreApplication::translate("ServerListCsv", "名称为空");
    else if (f[1].trimmed().isEmpty())
        line.reason = QCoreApplication::translate("ServerListCsv", "地址为空");
    else if (!portOk || port < 1 || port > 65535)
        line.reason =
            QCoreApplication::translate("ServerListCsv", "端口不在 1..65535：%1").arg(f[2]);
    else if (const QString enabled = f[5].trimmed(); enabled != u"0" && enabled != u"1")
        line.reason =
            QCoreApplication::translate("ServerListCsv", "enabled 应为 0 或 1：%1").arg(f[5]);
    else {
        // Plain decimal form, so that "080" becomes "80" and matches a stored port of 80 in
        // identity.
        line.fields.Port = QString::number(port);
        line.verdict = ImportLine::Verdict::Import;
        line.reason = QCoreApplication::translate("ServerListCsv", "导入");
    }
    return line;
}

} // namespace

QStringList ServerCsvHeader()
{
    return {QStringLiteral("name"),    QStringLiteral("address"), QStringLiteral("port"),
            QStringLiteral("request"), QStringLiteral("reply"),   QStringLiteral("enabled")};
}

QByteArray ExportServerList(QString &error)
{
    std::vector<ServerFields> servers;
    if (!storedServers(servers, error))
        return {};
    QString text = CsvLine(ServerCsvHeader());
    for (const ServerFields &s : servers)
        text += CsvLine({CsvFormulaGuarded(s.DisplayName), CsvFormulaGuarded(s.IPAddress), s.Port,
                         CsvFormulaGuarded(s.PostData), CsvFormulaGuarded(s.ReplyData),
                         s.InUse ? QStringLiteral("1") : QStringLiteral("0")});
    // storedServers leaves error untouched on success, so a text from an earlier call is cleared
    // here.
    error.clear();
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

int ImportPlan::Count(ImportLine::Verdict verdict) const
{
    return int(std::count_if(lines.begin(), lines.end(),
                             [verdict](const ImportLine &l) { return l.verdict == verdict; }));
}

ImportPlan PlanServerImport(const QByteArray &bytes, std::optional<CsvEncoding> encoding)
{
    ImportPlan plan;
    const DecodedCsv decoded = encoding ? DecodeCsvAs(bytes, *encoding) : DecodeCsv(bytes);
    plan.encoding = decoded.encoding;
    plan.encodingGuessed = decoded.guessed;
    if (!decoded.error.isEmpty()) {
        plan.error = decoded.error;
        return plan;
    }
    int unclosedQuoteLine = 0;
    const std::vector<CsvRecord> records = ParseCsv(decoded.text, &unclosedQuoteLine);
    if (unclosedQuoteLine > 0) {
        plan.error = QCoreApplication::translate(
                         "ServerListCsv", "第%1行的引号没有闭合：从那里到文件末尾都被读作一个字段，"
                                          "其后的行没有读作记录；未导入任何内容")
                         .arg(unclosedQuoteLine);
        return plan;
    }
    QStringList header;
    if (!records.empty()) {
        // Names are compared trimmed and in lower case, so " Port " is accepted as port. Their
        // order must still match.
        for (const QString &name : records.front().fields)
            header << name.trimmed().toLower();
    }
    if (records.empty() || records.front().line != 1 || header != ServerCsvHeader()) {
        plan.error = QCoreApplication::translate("ServerListCsv", "第1行应为表头 %1")
                         .arg(ServerCsvHeader().join(u','));
        return plan;
    }
    std::vector<ServerFields> stored;
    // On failure storedServers puts its text straight into plan.error, which also stops
    // ImportServers.
    if (!storedServers(stored, plan.error))
        return plan;
    QSet<QString> present;
    for (const ServerFields &s : stored)
        present.insert(identity(s));
    // Record 0 is the header.
    for (size_t i = 1; i < records.size(); ++i) {
        ImportLine line = judge(records[i]);
        if (line.verdict == ImportLine::Verdict::Import) {
            const QString key = identity(line.fields);
            if (present.contains(key)) {
                line.verdict = ImportLine::Verdict::Duplicate;
                line.reason =
                    QCoreApplication::translate("ServerListCsv", "已存在相同的服务器，跳过");
            }
            // Accepted records join the set too, so of two equal records in one file the first is
            // Import and the second Duplicate.
            present.insert(key);
        }
        plan.lines.push_back(std::move(line));
    }
    return plan;
}

QString ImportServers(const ImportPlan &plan)
{
    if (!plan.error.isEmpty())
        return plan.error;
    // An immediate transaction takes the write lock at once, so no other connection can change the
    // list between the second reading and the inserts.
    const QString begin = ModuleDB::ExecuteSQL({QStringLiteral("begin immediate"), {}});
    if (!begin.isEmpty())
        return begin;
    // The list may have changed since the plan was made (another import of the same file
    // meanwhile): servers that are there now are not added again.
    std::vector<ServerFields> stored;
    QString error;
    if (!storedServers(stored, error)) {
        ModuleDB::ExecuteSQL({QStringLiteral("rollback"), {}});
        return error;
    }
    QSet<QString> present;
    for (const ServerFields &server : stored)
        present.insert(identity(server));
    // Taken once, so that all servers of one import carry the same add time.
    const QString addTime = AddTimeText(QDateTime::currentDateTime());
    for (const ImportLine &line : plan.lines) {
        // present is not extended in this loop, because the plan has already marked repeats within
        // the file as Duplicate.
        if (line.verdict != ImportLine::Verdict::Import || present.contains(identity(line.fields)))
            continue;
        const QString failed = ModuleDB::ExecuteSQL(InsertServer(line.fields, addTime));
        if (!failed.isEmpty()) {
            // Undoes the inserts made so far. The rollback's own result is dropped, so the caller
            // gets the failure that caused it.
            ModuleDB::ExecuteSQL({QStringLiteral("rollback"), {}});
            return failed;
        }
    }
    const QString committed = ModuleDB::ExecuteSQL({QStringLiteral("commit"), {}});
    // A commit that fails, for instance on a busy database, can leave the transaction open; the
    // rollback ends it so that a later begin is accepted.
    if (!committed.isEmpty())
        ModuleDB::ExecuteSQL({QStringLiteral("rollback"), {}});
    return committed;
}

QStringList ImportReport(const ImportPlan &plan)
{
    QStringList report;
    if (!plan.error.isEmpty())
        return {plan.error};
    // Passing both texts to one arg call fills them in a single pass, so a "%1" inside a reason,
    // which may quote the file, is not taken for a placeholder.
    for (const ImportLine &line : plan.lines)
        report << QCoreApplication::translate("ServerListCsv", "第%1行：%2")
                      .arg(QString::number(line.line), line.reason);
    report << QCoreApplication::translate("ServerListCsv",
                                          "%1；可导入 %2 行，已存在 %3 行，错误 %4 行")
                  .arg(ImportEncodingText(plan),
                       QString::number(plan.Count(ImportLine::Verdict::Import)),
                       QString::number(plan.Count(ImportLine::Verdict::Duplicate)),
                       QString::number(plan.Count(ImportLine::Verdict::Bad)));
    return report;
}

QString ImportEncodingText(const ImportPlan &plan)
{
    if (plan.encodingGuessed)
        return QCoreApplication::translate(
                   "ServerListCsv",
                   "编码 %1（推测：Latin-1 或 Windows-1252 的文件也可能这样读出，请核对名称）")
            .arg(CsvEncodingName(plan.encoding));
    return QCoreApplication::translate("ServerListCsv", "编码 %1")
        .arg(CsvEncodingName(plan.encoding));
}
