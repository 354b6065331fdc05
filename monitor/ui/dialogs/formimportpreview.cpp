/*
 * Shows an import plan as a coloured table and writes it to the store only when the user confirms.
 * The constructor takes over the plan and builds rows, summary and buttons from it once. The
 * confirm slot hands that same plan to the store, so what was previewed is what gets imported. A
 * failed import leaves the dialog open with its error text kept for the caller.
 */
#include "ui/dialogs/formimportpreview.h"

#include "ui/dialogs/messagebox.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The order must match the header labels and the text array in the constructor; NB_COLUMNS stays
// last because it serves as their count.
enum PreviewColumn { LineColumn, VerdictColumn, NameColumn, AddressColumn, PortColumn, NB_COLUMNS };

// A multi-line text in one table cell: its line breaks shown as ⏎.
QString oneLine(const QString &text)
{
    QString shown = text;
    // CR LF pairs go first: "a\r\nb" becomes "a⏎b", while replacing the bare LF first would leave
    // a stray CR before the sign.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("⏎"));
    shown.replace(u'\n', u'⏎');
    return shown;
}

} // namespace

FormImportPreview::FormImportPreview(ImportPlan plan, const QString &fileName, QWidget *parent)
    : QDialog(parent)
    , m_plan(std::move(plan))
{
    setObjectName(QStringLiteral("FormImportPreview"));
    setWindowTitle(QStringLiteral("导入服务器列表 - ") + fileName);
    // Read from m_plan here and below, since the parameter was moved from in the initializer list.
    LstLines = new QTableWidget(int(m_plan.lines.size()), NB_COLUMNS, this);
    LstLines->setObjectName(QStringLiteral("LstLines"));
    LstLines->setHorizontalHeaderLabels({QStringLiteral("行号"), QStringLiteral("结果"),
                                         QStringLiteral("名称"), QStringLiteral("地址"),
                                         QStringLiteral("端口")});
    LstLines->verticalHeader()->hide();
    LstLines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LstLines->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int row = 0; row < int(m_plan.lines.size()); ++row) {
        const ImportLine &line = m_plan.lines[size_t(row)];
        const QString texts[NB_COLUMNS] = {QString::number(line.line), line.reason,
                                           oneLine(line.fields.DisplayName),
                                           oneLine(line.fields.IPAddress), line.fields.Port};
        for (int column = 0; column < NB_COLUMNS; ++column) {
            auto *item = new QTableWidgetItem(texts[column]);
            // Colour marks the lines that won't be imported; a line to import keeps the default
            // colour.
            if (line.verdict == ImportLine::Verdict::Bad)
                item->setForeground(Qt::red);
            else if (line.verdict == ImportLine::Verdict::Duplicate)
                item->setForeground(Qt::gray);
            LstLines->setItem(row, column, item);
        }
    }
    LstLines->resizeColumnsToContents();
    LstLines->horizontalHeader()->setStretchLastSection(true);

    LabSummary = new QLabel(this);
    LabSummary->setObjectName(QStringLiteral("LabSummary"));
    // The report's last entry serves as the summary, so the report must never be empty.
    LabSummary->setText(ImportReport(m_plan).constLast());
    LabSummary->setWordWrap(true);
    CmdImport = new QPushButton(QStringLiteral("导入"), this);
    CmdImport->setObjectName(QStringLiteral("CmdImport"));
    // A plan with an error, or one holding only bad and duplicate lines, can be viewed but not
    // imported.
    CmdImport->setEnabled(m_plan.error.isEmpty() && m_plan.Count(ImportLine::Verdict::Import) > 0);
    CmdCancel = new QPushButton(QStringLiteral("取消"), this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(LabSummary, 1);
    buttons->addWidget(CmdImport);
    buttons->addWidget(CmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LstLines, 1);
    layout->addLayout(buttons);
    connect(CmdImport, &QPushButton::clicked, this, &FormImportPreview::CmdImport_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 400);
}

void FormImportPreview::CmdImport_Click()
{
    // Each attempt overwrites m_error, so a success after a failure clears the old text.
    m_error = ImportServers(m_plan);
    if (!m_error.isEmpty()) {
        // The preview's own event loop lets task runs start; the box waits for their end.
        ShowMessageBox(this, QMessageBox::Warning, windowTitle(), m_error);
        return;
    }
    accept();
}
