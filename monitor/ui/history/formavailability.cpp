#include "ui/history/formavailability.h"

#include "store/history/historycsv.h"
#include "store/history/historyreader.h"
#include "ui/history/csvsave.h"
#include "ui/history/historyranges.h"
#include "ui/resultlist/onelinecelldelegate.h"

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QStringList Captions = {
    QStringLiteral("ID"),
    QStringLiteral("名称"),
    QStringLiteral("地址"),
    QStringLiteral("端口"),
    QStringLiteral("可用率"),
    QStringLiteral("Ping丢失率"),
    QStringLiteral("Socket中位数(ms)"),
    QStringLiteral("Ping中位数(ms)"),
    QStringLiteral("探测次数"),
};
enum ReportColumn { Id, Name, Address, Port, Availability, Loss, SocketMedian, PingMedian, Probes };

// A cell that sorts by its number; without one it sorts after every number.
class NumberItem final : public QTableWidgetItem
{
public:
    using QTableWidgetItem::QTableWidgetItem;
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

std::optional<double> asDouble(const std::optional<qint64> &value)
{
    return value ? std::optional<double>(double(*value)) : std::nullopt;
}

} // namespace

FormAvailability::FormAvailability(const QString &historyPath, QWidget *parent)
    : QDialog(parent)
    , m_path(historyPath)
{
    setObjectName(QStringLiteral("FormAvailability"));
    setWindowTitle(QStringLiteral("可用率报表"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("范围："), this));
    m_range = new QComboBox(this);
    m_range->setObjectName(QStringLiteral("cmbRange"));
    for (const HistoryRange &range : HistoryRanges)
        m_range->addItem(QString::fromUtf16(range.caption));
    top->addWidget(m_range);
    top->addStretch();
    CmdCsv = new QPushButton(QStringLiteral("导出CSV"), this);
    CmdCsv->setObjectName(QStringLiteral("CmdCsv"));
    top->addWidget(CmdCsv);
    layout->addLayout(top);
    m_period = new QLabel(this);
    m_period->setObjectName(QStringLiteral("lbPeriod"));
    m_period->setWordWrap(true);
    layout->addWidget(m_period);
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("lbProblem"));
    m_problem->setWordWrap(true);
    m_problem->hide();
    layout->addWidget(m_problem);
    m_table = new QTableWidget(0, int(Captions.size()), this);
    m_table->setObjectName(QStringLiteral("tblReport"));
    m_table->setHorizontalHeaderLabels(Captions);
    // A name or address the column cuts short shows whole in its tooltip.
    m_table->setItemDelegate(new OneLineCellDelegate(m_table));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table, 1);
    resize(860, 480);
    // The first range is read once: chosen before the choice is watched.
    m_range->setCurrentIndex(1);
    connect(m_range, &QComboBox::currentIndexChanged, this, &FormAvailability::ShowRange);
    connect(CmdCsv, &QPushButton::clicked, this, &FormAvailability::CmdCsv_Click);
    ShowRange(1);
}

void FormAvailability::ShowRange(int index)
{
    if (index < 0 || index >= int(HistoryRanges.size()))
        return;
    m_table->setSortingEnabled(false);
    m_table->setRowCount(0);
    m_period->clear();
    HistoryReader reader;
    if (!reader.open(m_path)) {
        m_problem->setText(
            QStringLiteral("无法读取历史记录文件 %1：%2").arg(m_path, reader.error()));
        m_problem->show();
        return;
    }
    m_problem->hide();
    const qint64 to = QDateTime::currentSecsSinceEpoch() + 1;
    const qint64 from = to - HistoryRanges[size_t(index)].seconds;
    HistoryPeriod covered{from, to};
    for (const HistoryServer &server : reader.servers()) {
        HistorySummary summary;
        BucketBuilder all;
        const HistoryCover cover = reader.coarse(server.id, from, to);
        covered = covered.joined(cover.period);
        for (const HistoryBucket &b : cover.records) {
            summary.add(b);
            all.add(b);
        }
        if (all.empty())
            continue;
        const HistoryBucket total = all.finish();
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        m_table->setItem(row, Id, sortable(server.id, QString::number(server.id)));
        m_table->setItem(row, Name, new QTableWidgetItem(server.name));
        m_table->setItem(row, Address, new QTableWidgetItem(server.address));
        m_table->setItem(row, Port, sortable(server.port, QString::number(server.port)));
        // Among equal availabilities a server that answered wrongly still reached its
        // service, so it ranks after one that did not answer at all.
        auto rank = summary.availability();
        if (rank && summary.probed > 0)
            *rank += 1e-3 * total.wrong / summary.probed;
        m_table->setItem(row, Availability, sortable(rank, PercentText(summary.availability())));
        m_table->setItem(row, Loss, sortable(summary.echoLoss(), PercentText(summary.echoLoss())));
        const auto ms = [](const std::optional<qint64> &v) {
            return v ? QString::number(*v) : QStringLiteral("-");
        };
        m_table->setItem(row, SocketMedian, sortable(asDouble(total.sMed), ms(total.sMed)));
        m_table->setItem(row, PingMedian, sortable(asDouble(total.pMed), ms(total.pMed)));
        m_table->setItem(row, Probes, sortable(summary.probed, QString::number(summary.probed)));
    }
    if (reader.readFailed()) {
        // A damaged part of the file: sums without it would be wrong, so none are shown.
        m_table->setRowCount(0);
        m_problem->setText(
            QStringLiteral("无法读取历史记录文件 %1：%2").arg(m_path, reader.error()));
        m_problem->show();
        return;
    }
    // A bucket at an end of the range counted whole widens the period the report covers.
    m_period->setText(covered == HistoryPeriod{from, to}
                          ? QStringLiteral("统计时段：%1").arg(PeriodText(covered))
                          : QStringLiteral("实际统计时段：%1（所选范围的一端落在只剩汇总记录的"
                                           "时段内，该时段整段计入）")
                                .arg(PeriodText(covered)));
    m_table->setSortingEnabled(true);
    // Worst first: the lowest availability at the top.
    m_table->sortItems(Availability, Qt::AscendingOrder);
    m_table->resizeColumnsToContents();
}

bool FormAvailability::SaveCsv(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QStringList header;
    for (const QString &caption : Captions)
        header << CsvField(caption);
    QByteArray text = header.join(u',').toUtf8() + "\r\n";
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QStringList fields;
        for (int column = 0; column < m_table->columnCount(); ++column) {
            const QTableWidgetItem *item = m_table->item(row, column);
            fields << CsvField(item ? item->text() : QString());
        }
        text += fields.join(u',').toUtf8() + "\r\n";
    }
    return file.write(text) == text.size() && file.flush();
}

void FormAvailability::CmdCsv_Click()
{
    SaveCsvAs(this, QStringLiteral("availability.csv"),
              [this](const QString &path) { return SaveCsv(path); });
}

QString FormAvailability::CoveredText() const
{
    return m_period->text();
}
