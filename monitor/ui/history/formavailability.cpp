/*
 * Shows each server's availability over a chosen range in a sortable table and exports that table
 * as CSV. ShowRange starts a thread that reads the report; showReport receives it on the GUI
 * thread, fillFrom adds the rows in slices, and finish writes the period texts and turns sorting
 * on. Each valid choice of range raises m_generation, and showReport and fillFrom drop work that
 * carries an older number, so a slow earlier read can't overwrite a later choice.
 */
#include "ui/history/formavailability.h"

#include "store/history/historycsv.h"
#include "ui/history/availabilityreport.h"
#include "ui/history/csvsave.h"
#include "ui/history/historyranges.h"
#include "ui/resultlist/onelinecelldelegate.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The column captions: shown translated, written to the CSV file as they are here.
const char *const Captions[] = {
    "ID",
    QT_TRANSLATE_NOOP("History", "名称"),
    QT_TRANSLATE_NOOP("History", "地址"),
    QT_TRANSLATE_NOOP("History", "端口"),
    QT_TRANSLATE_NOOP("History", "可用率"),
    QT_TRANSLATE_NOOP("History", "探测次数"),
    QT_TRANSLATE_NOOP("History", "Ping丢失率"),
    QT_TRANSLATE_NOOP("History", "Ping次数"),
    QT_TRANSLATE_NOOP("History", "Socket中位数(ms)"),
    QT_TRANSLATE_NOOP("History", "Ping中位数(ms)"),
    QT_TRANSLATE_NOOP("History", "数据时段"),
};
// A cell's text for the CSV file where it differs from the one shown.
constexpr int StoredTextRole = Qt::UserRole + 1;
// The values are column indexes and must keep the order of Captions, which supplies the headers
// and the column count. A new column needs an entry in both and a cell in setRow.
enum ReportColumn {
    Id,
    Name,
    Address,
    Port,
    Availability,
    Probes,
    Loss,
    Echoes,
    SocketMedian,
    PingMedian,
    DataSpan,
};

// Rows put in the table per turn of the event loop: a slice takes a few milliseconds.
constexpr size_t RowsPerSlice = 400;

// A cell that sorts by its number; without one it sorts after every number.
class NumberItem final : public QTableWidgetItem
{
public:
    using QTableWidgetItem::QTableWidgetItem;
    // Compares the numbers stored under Qt::UserRole, not the texts, by which "100" would come
    // before "20".
    bool operator<(const QTableWidgetItem &other) const override
    {
        return data(Qt::UserRole).toDouble() < other.data(Qt::UserRole).toDouble();
    }
};

QTableWidgetItem *sortable(const std::optional<double> &value, const QString &text)
{
    auto *item = new NumberItem(text);
    item->setData(Qt::UserRole, value ? *value : 1e18);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

QTableWidgetItem *count(int value)
{
    return sortable(value, QString::number(value));
}

std::optional<double> asDouble(const std::optional<qint64> &value)
{
    return value ? std::optional<double>(double(*value)) : std::nullopt;
}

QString msText(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : QStringLiteral("-");
}

void setRow(QTableWidget *table, int row, const AvailabilityLine &line)
{
    const HistorySummary &sum = line.sums.summary;
    const HistoryBucket &total = line.sums.total;
    table->setItem(row, Id, count(line.server.id));
    table->setItem(row, Name, new QTableWidgetItem(line.server.name));
    table->setItem(row, Address, new QTableWidgetItem(line.server.address));
    table->setItem(row, Port, count(line.server.port));
    // Sorts by the rank but shows the plain availability, so two rows with the same percentage can
    // still have a fixed order between them.
    table->setItem(row, Availability,
                   sortable(AvailabilityRank(line.sums), PercentText(sum.availability())));
    table->setItem(row, Probes, count(sum.runs));
    table->setItem(row, Loss, sortable(sum.echoLoss(), PercentText(sum.echoLoss())));
    table->setItem(row, Echoes, count(sum.pinged));
    table->setItem(row, SocketMedian, sortable(asDouble(total.sMed), msText(total.sMed)));
    table->setItem(row, PingMedian, sortable(asDouble(total.pMed), msText(total.pMed)));
    // No data counts as a span of 0 and so sorts first in ascending order, unlike the missing
    // values in the other columns.
    const qint64 span = sum.data ? sum.data->seconds() : 0;
    QTableWidgetItem *spanItem = sortable(double(span), DurationText(span));
    // The file gets its own form of the duration; SaveCsv prefers this role to the shown text.
    spanItem->setData(StoredTextRole, StoredDurationText(span));
    table->setItem(row, DataSpan, spanItem);
}

} // namespace

FormAvailability::FormAvailability(const QString &historyPath, QWidget *parent)
    : QDialog(parent)
    , m_path(historyPath)
{
    setObjectName(QStringLiteral("FormAvailability"));
    setWindowTitle(QCoreApplication::translate("History", "可用率报表"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QCoreApplication::translate("History", "范围："), this));
    m_range = new QComboBox(this);
    m_range->setObjectName(QStringLiteral("cmbRange"));
    for (const HistoryRange &range : HistoryRanges)
        m_range->addItem(RangeCaption(range));
    top->addWidget(m_range);
    top->addStretch();
    CmdCsv = new QPushButton(QCoreApplication::translate("History", "导出CSV"), this);
    CmdCsv->setObjectName(QStringLiteral("CmdCsv"));
    top->addWidget(CmdCsv);
    layout->addLayout(top);
    for (QLabel **label : {&m_period, &m_data, &m_problem}) {
        *label = new QLabel(this);
        (*label)->setWordWrap(true);
        layout->addWidget(*label);
    }
    m_period->setObjectName(QStringLiteral("lbPeriod"));
    m_data->setObjectName(QStringLiteral("lbData"));
    m_problem->setObjectName(QStringLiteral("lbProblem"));
    m_problem->hide();
    m_table = new QTableWidget(0, int(std::size(Captions)), this);
    m_table->setObjectName(QStringLiteral("tblReport"));
    QStringList shownCaptions;
    for (const char *caption : Captions)
        shownCaptions << QCoreApplication::translate("History", caption);
    m_table->setHorizontalHeaderLabels(shownCaptions);
    // A name or address the column cuts short shows whole in its tooltip.
    m_table->setItemDelegate(new OneLineCellDelegate(m_table));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Widths from the first rows only: measuring 10,000 would hold the GUI thread.
    m_table->horizontalHeader()->setResizeContentsPrecision(int(RowsPerSlice));
    layout->addWidget(m_table, 1);
    resize(1060, 480);
    // The first range is read once: chosen before the choice is watched.
    m_range->setCurrentIndex(1);
    connect(m_range, &QComboBox::currentIndexChanged, this, &FormAvailability::ShowRange);
    connect(CmdCsv, &QPushButton::clicked, this, &FormAvailability::CmdCsv_Click);
    // Must be the index selected above: that selection was made before the signal was connected,
    // so it did not start a read itself.
    ShowRange(1);
}

void FormAvailability::ShowRange(int index)
{
    // A combo box reports -1 when nothing is selected.
    if (index < 0 || index >= int(HistoryRanges.size()))
        return;
    // From here on, reports and slices still under way for an earlier range are out of date.
    const int generation = ++m_generation;
    m_loading = true;
    // Must stay off while rows are filled. With sorting on, setting a cell in the sorted column
    // could move its row, and the next cells would land in another server's row.
    m_table->setSortingEnabled(false);
    m_table->setRowCount(0);
    m_period->setText(QCoreApplication::translate("History", "正在读取…"));
    m_data->clear();
    // The range excludes its end, so one second is added to take in the current one. With now at
    // 1000000 and a range of 86400 s, it runs from 913601 up to but not including 1000001.
    const qint64 to = QDateTime::currentSecsSinceEpoch() + 1;
    const qint64 from = to - HistoryRanges[size_t(index)].seconds;
    // The thread hands its report over with its `finished` signal: a dialog closed
    // meanwhile is disconnected and the report dropped.
    auto report = std::make_shared<std::shared_ptr<AvailabilityReport>>();
    // The path is copied into the lambda, so the thread does not touch the dialog, which may be
    // gone before the read ends. The thread alone writes the shared slot, and the GUI reads it
    // only after `finished`, so no lock is needed.
    QThread *reading = QThread::create(
        [report, path = m_path, from, to] { *report = ReadAvailabilityReport(path, from, to); });
    reading->setObjectName(QStringLiteral("report"));
    // The thread object has no parent and deletes itself, which works even when the dialog has
    // been closed.
    connect(reading, &QThread::finished, reading, &QObject::deleteLater);
    // With `this` as context, the handler runs in the dialog's thread, where widgets may be
    // touched.
    connect(reading, &QThread::finished, this,
            [this, generation, report] { showReport(generation, *report); });
    reading->start(QThread::LowPriority);
}

void FormAvailability::showReport(int generation, std::shared_ptr<const AvailabilityReport> report)
{
    if (generation != m_generation || !report)
        return;
    // ShowRange has already emptied the table and the data label, so only the "正在读取…" text is left
    // to clear. RangeShown is emitted here too, so a listener hears of the end of a failed read as
    // well.
    if (!report->problem.isEmpty()) {
        m_period->clear();
        m_problem->setText(report->problem);
        m_problem->show();
        m_loading = false;
        emit RangeShown();
        return;
    }
    m_problem->hide();
    // All rows are created at once and their cells follow slice by slice, so for a while the later
    // rows hold no items.
    m_table->setRowCount(int(report->lines.size()));
    fillFrom(generation, std::move(report), 0);
}

// Fills a slice of rows, then lets the event loop run (task runs, repaints) before the next.
void FormAvailability::fillFrom(int generation, std::shared_ptr<const AvailabilityReport> report,
                                size_t first)
{
    // Checked again for each slice, because the user can choose another range between two of them.
    if (generation != m_generation)
        return;
    // 1000 lines take three turns: rows 0 to 399, 400 to 799 and 800 to 999. An empty report gives
    // 0 and goes straight on to finish.
    const size_t end = std::min(report->lines.size(), first + RowsPerSlice);
    for (size_t i = first; i < end; ++i)
        setRow(m_table, int(i), report->lines[i]);
    if (end < report->lines.size()) {
        // The captured pointer keeps the report alive between slices. With `this` as context, a
        // pending slice is dropped when the dialog is destroyed.
        QTimer::singleShot(0, this,
                           [this, generation, report, end] { fillFrom(generation, report, end); });
        return;
    }
    finish(*report);
}

void FormAvailability::finish(const AvailabilityReport &report)
{
    // A bucket at an end of the range counted whole widens the period the report covers.
    m_period->setText(
        report.covered == report.range
            ? QCoreApplication::translate("History", "统计时段：%1").arg(PeriodText(report.covered))
            : QCoreApplication::translate("History",
                                          "实际统计时段：%1（所选范围的一端落在只剩汇总记录的"
                                          "时段内，该时段整段计入）")
                  .arg(PeriodText(report.covered)));
    // The history may be younger than the range: say how much of it the data covers.
    if (report.data)
        m_data->setText(QCoreApplication::translate("History", "数据实际覆盖：%1（%2）")
                            .arg(PeriodText(*report.data), DurationText(report.data->seconds())));
    else
        m_data->setText(QCoreApplication::translate("History", "所选范围内没有数据"));
    // Read worst first: sorting enabled on that column keeps the order.
    m_table->horizontalHeader()->setSortIndicator(Availability, Qt::AscendingOrder);
    // Turning sorting on sorts at once by the indicator's column, so the indicator has to be set
    // first.
    m_table->setSortingEnabled(true);
    m_table->resizeColumnsToContents();
    // Only an upper limit: a name column measured at 250 pixels shrinks to 180, one at 120 stays
    // as it is.
    m_table->setColumnWidth(Name, std::min(m_table->columnWidth(Name), 180));
    m_table->setColumnWidth(Address, std::min(m_table->columnWidth(Address), 140));
    // Cleared before the signal, so a slot connected to RangeShown finds the loading over.
    m_loading = false;
    emit RangeShown();
}

bool FormAvailability::SaveCsv(const QString &path) const
{
    QFile file(path);
    // Truncate empties an existing file right away, so a write that fails later does not leave the
    // old contents.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QStringList header;
    // The captions go out untranslated, so the header line is the same in each interface language.
    for (const char *caption : Captions)
        header << CsvField(QString::fromUtf8(caption));
    QByteArray text = header.join(u',').toUtf8() + "\r\n";
    // Rows are read from the table, so the file has them in the order the user has sorted them.
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QStringList fields;
        for (int column = 0; column < m_table->columnCount(); ++column) {
            const QTableWidgetItem *item = m_table->item(row, column);
            // In setRow only the data span cell has this role; the others fall back to their shown
            // text. A cell without an item gives an empty field, which keeps the columns aligned.
            const QVariant stored = item ? item->data(StoredTextRole) : QVariant();
            const QString value = stored.isValid() ? stored.toString()
                                  : item           ? item->text()
                                                   : QString();
            // The server's name and address are texts of the user's: one a spreadsheet
            // would run as a formula gets a leading '.
            fields << CsvField(column == Name || column == Address ? CsvFormulaGuarded(value)
                                                                   : value);
        }
        text += fields.join(u',').toUtf8() + "\r\n";
    }
    // QFile buffers its writes, so a full disk may show only at the flush. Both checks are needed
    // before SaveCsvAs may report success.
    return file.write(text) == text.size() && file.flush();
}

void FormAvailability::CmdCsv_Click()
{
    SaveCsvAs(this, QStringLiteral("availability.csv"),
              [this](const QString &path) { return SaveCsv(path); });
}

QString FormAvailability::CoveredText() const
{
    // While a read is under way this is the "正在读取…" text, and after a failed one it is empty.
    return m_period->text();
}
