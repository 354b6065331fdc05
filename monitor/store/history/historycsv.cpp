#include "store/history/historycsv.h"

#include "table/isotime.h"

#include <QStringList>

namespace {

QString number(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : QString();
}

// What a bucket says of its echoes: 0 when most were answered, else the last failure; a
// result, 0 when any of its echoes was answered.
std::optional<qint64> bucketPingStatus(const HistoryBucket &b)
{
    if (b.pinged == 0)
        return std::nullopt;
    if (b.span == 0)
        return b.pMed ? std::optional<qint64>(0) : b.lostStatus;
    return 2 * b.lost > b.pinged ? b.lostStatus.value_or(0) : 0;
}

QByteArray line(const HistoryServer &server, const HistoryBucket &b)
{
    const QStringList fields = {
        IsoTime::formatLocal(b.t),
        QString::number(server.id),
        // A name or address a spreadsheet would run as a formula gets a leading '.
        CsvField(CsvFormulaGuarded(server.name)),
        CsvField(CsvFormulaGuarded(server.address)),
        QString::number(server.port),
        SocketOutcomeKey(b.mainOutcome()),
        number(b.sMed),
        number(b.pMed),
        number(bucketPingStatus(b)),
    };
    return fields.join(u',').toUtf8() + "\r\n";
}

} // namespace

std::optional<HistoryPeriod> WriteHistoryCsv(const HistoryReader &reader,
                                             const HistoryCsvFilter &filter, QIODevice &out)
{
    if (out.write(QByteArray(HistoryCsvHeader) + "\r\n") < 0)
        return std::nullopt;
    // Every server read from one state of the file: a roll-up committed meanwhile can
    // neither drop nor double the hour at a seam.
    const HistoryReader::Snapshot snapshot(reader);
    std::vector<HistoryServer> servers;
    if (filter.server) {
        if (const auto one = reader.server(*filter.server))
            servers.push_back(*one);
    } else {
        servers = reader.servers();
    }
    if (reader.readFailed())
        return std::nullopt;
    HistoryPeriod covered{filter.from, filter.to};
    for (const HistoryServer &server : servers) {
        const HistoryCover cover = reader.series(server.id, filter.from, filter.to);
        if (reader.readFailed())
            return std::nullopt;
        covered = covered.joined(cover.period);
        QByteArray text;
        for (const HistoryBucket &b : cover.records)
            text += line(server, b);
        if (out.write(text) < 0)
            return std::nullopt;
    }
    return covered;
}
