/*
 * Fills the dialog for one server from a history file that is opened once and then read
 * synchronously each time a range is chosen. The constructor builds the widgets, opens the file
 * and shows the first range; after that the range buttons drive ShowRange(). That method fixes
 * m_from and m_to, hands records and changes to the chart, and builds the text below it from
 * separate, coarser reads. SaveCsv() exports through the same reader with the bounds ShowRange()
 * left behind.
 */
#include "ui/history/formhistory.h"

#include "store/history/historycsv.h"
#include "ui/history/csvsave.h"
#include "ui/history/historychart.h"
#include "ui/history/historyranges.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// "可用率 99.50%（120次运行），Ping丢失率 2.50%（120个Ping）": each share with the runs
// and echoes it counts.
QString sharesText(const HistoryCover &cover)
{
    HistorySummary summary;
    for (const HistoryBucket &b : cover.records)
        summary.add(b);
    return QCoreApplication::translate("History",
                                       "可用率 %1（%2次运行），Ping丢失率 %3（%4个Ping）")
        .arg(PercentText(summary.availability()))
        .arg(summary.runs)
        .arg(PercentText(summary.echoLoss()))
        .arg(summary.pinged);
}

// What part of the range the data covers: all of it, or how much and since when.
QString coveredText(const HistoryDataCover &data, const HistoryPeriod &range, qint64 interval)
{
    if (data.seconds == 0)
        return QCoreApplication::translate("History", "暂无数据");
    // Up to two intervals may be missing before the data counts as partial: with a day's range
    // (86400 s) and runs every 60 s, 86280 s is enough.
    if (data.seconds >= range.to - range.from - 2 * interval)
        return QCoreApplication::translate("History", "数据覆盖整个时段");
    const QString since =
        QDateTime::fromSecsSinceEpoch(data.period.from)
            .toString(QCoreApplication::translate("DateFormat", "yyyy-MM-dd HH:mm"));
    return QCoreApplication::translate("History", "数据仅覆盖%1，最早 %2")
        .arg(DurationText(data.seconds), since);
}

} // namespace

// The order matters: rangeButtons() creates CmdCsv, which openHistory() enables or disables, and
// openHistory() sets m_readable, which ShowRange() tests. All labels and the chart must exist
// before either of the last two runs.
FormHistory::FormHistory(const QString &historyPath, int serverId, const QString &problem,
                         QWidget *parent)
    : QDialog(parent)
    , m_path(historyPath)
    , m_serverId(serverId)
{
    setObjectName(QStringLiteral("FormHistory"));
    setWindowTitle(QCoreApplication::translate("History", "历史记录"));
    auto *layout = new QVBoxLayout(this);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("lbServer"));
    layout->addWidget(m_title);
    layout->addLayout(rangeButtons());
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("lbProblem"));
    m_problem->setWordWrap(true);
    m_problem->setStyleSheet(QStringLiteral("color: #d62728;"));
    layout->addWidget(m_problem);
    m_chart = new HistoryChart(this);
    layout->addWidget(m_chart, 1);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("lbSummary"));
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);
    resize(820, 560);

    openHistory(problem);
    connect(m_ranges, &QButtonGroup::idClicked, this, &FormHistory::ShowRange);
    connect(CmdCsv, &QPushButton::clicked, this, &FormHistory::CmdCsv_Click);
    ShowRange(0);
}

// A button per range, then "导出CSV" at the right.
QHBoxLayout *FormHistory::rangeButtons()
{
    // Has no parent yet; the constructor's addLayout() takes ownership of it.
    auto *buttons = new QHBoxLayout;
    m_ranges = new QButtonGroup(this);
    for (size_t i = 0; i < HistoryRanges.size(); ++i) {
        auto *button = new QPushButton(RangeCaption(HistoryRanges[i]), this);
        button->setCheckable(true);
        button->setObjectName(QStringLiteral("CmdRange%1").arg(i));
        // The id is the index into HistoryRanges, so idClicked can feed ShowRange() directly.
        m_ranges->addButton(button, int(i));
        buttons->addWidget(button);
    }
    buttons->addStretch();
    CmdCsv = new QPushButton(QCoreApplication::translate("History", "导出CSV"), this);
    CmdCsv->setObjectName(QStringLiteral("CmdCsv"));
    buttons->addWidget(CmdCsv);
    return buttons;
}

// Opens the file for reading and names the server, or says why it cannot.
void FormHistory::openHistory(const QString &problem)
{
    m_readable = m_reader.open(m_path);
    QString problems = problem;
    // A failure to open replaces the problem passed in, as only one text is shown.
    if (!m_readable)
        problems = QCoreApplication::translate("History", "无法读取历史记录文件 %1：%2")
                       .arg(m_path, m_reader.error());
    m_problem->setText(problems);
    m_problem->setVisible(!problems.isEmpty());
    // Empty both when the file cannot be read and when it holds no such server; the title then
    // falls back to the bare id.
    const auto server = m_readable ? m_reader.server(m_serverId) : std::nullopt;
    m_title->setText(
        server ? QCoreApplication::translate("History", "服务器 %1：%2  %3:%4")
                     .arg(server->id)
                     .arg(server->name, server->address)
                     .arg(server->port)
               : QCoreApplication::translate("History", "服务器 %1：尚无历史记录").arg(m_serverId));
    CmdCsv->setEnabled(m_readable);
}

void FormHistory::ShowRange(int index)
{
    if (index < 0 || index >= int(HistoryRanges.size()))
        return;
    // setChecked() does not emit idClicked, so this marks the button on a direct call without
    // running ShowRange() a second time.
    if (QAbstractButton *button = m_ranges->button(index))
        button->setChecked(true);
    // The end is exclusive, so one second is added to take in results of the current second.
    m_to = QDateTime::currentSecsSinceEpoch() + 1;
    m_from = m_to - HistoryRanges[size_t(index)].seconds;
    if (!m_readable) {
        // An empty series with the chosen bounds keeps the time axis right while no data is drawn.
        m_chart->setData(m_from, m_to, {}, {});
        m_summary->clear();
        return;
    }
    // The chart spans the period its records cover, so a bucket counted whole is drawn.
    const HistoryCover series = m_reader.series(m_serverId, m_from, m_to);
    m_chart->setData(series.period.from, series.period.to, series.records,
                     m_reader.changes(m_serverId, series.period.from, series.period.to));
    QStringList lines;
    lines << summaryLine(QCoreApplication::translate("History", "所选范围"), m_from);
    // Entry 0 is left out, and HistoryRanges must hold at least four entries. All lines end at the
    // same m_to, so with range 1 chosen the first two lines cover the same period.
    for (size_t k = 1; k <= 3; ++k)
        lines << summaryLine(
            QCoreApplication::translate("History", "最近%1").arg(RangeCaption(HistoryRanges[k])),
            m_to - HistoryRanges[k].seconds);
    // Checked only after the series, the changes and every summary line have been read, so a
    // failure in any of them discards the whole result, including the chart already filled above.
    if (m_reader.readFailed()) {
        // A damaged part of the file: what was read without it would mislead.
        m_chart->setData(m_from, m_to, {}, {});
        m_summary->clear();
        m_problem->setText(QCoreApplication::translate("History", "无法读取历史记录文件 %1：%2")
                               .arg(m_path, m_reader.error()));
        m_problem->show();
        CmdCsv->setEnabled(false);
        return;
    }
    m_summary->setText(lines.join(u'\n'));
}

// The shares of [from, m_to), the runs they count and the period the data covers, with
// the period counted where a bucket at an end of the range counts whole.
QString FormHistory::summaryLine(const QString &caption, qint64 from) const
{
    // The reader may return a wider period than asked for, since it counts whole buckets; coverage
    // is therefore measured against cover.period, not against [from, m_to).
    const HistoryCover cover = m_reader.coarse(m_serverId, from, m_to);
    const QString shares = sharesText(cover);
    const QString covered = coveredText(DataCover(cover.records, cover.period), cover.period,
                                        TypicalInterval(cover.records));
    if (cover.period != HistoryPeriod{from, m_to})
        return QCoreApplication::translate("History", "%1：%2（实际统计时段 %3）；%4")
            .arg(caption, shares, PeriodText(cover.period), covered);
    return QCoreApplication::translate("History", "%1：%2；%3").arg(caption, shares, covered);
}

QString FormHistory::SummaryText() const
{
    return m_summary->text();
}

QString FormHistory::ProblemText() const
{
    return m_problem->text();
}

bool FormHistory::SaveCsv(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    HistoryCsvFilter filter;
    filter.server = m_serverId;
    // These are the bounds as chosen, not the period the chart may have been widened to.
    filter.from = m_from;
    filter.to = m_to;
    // Buffered data can still fail to reach the disk, so success also requires the flush to
    // succeed.
    return WriteHistoryCsv(m_reader, filter, file) && file.flush();
}

void FormHistory::CmdCsv_Click()
{
    SaveCsvAs(this, QStringLiteral("history-%1.csv").arg(m_serverId),
              [this](const QString &path) { return SaveCsv(path); });
}
