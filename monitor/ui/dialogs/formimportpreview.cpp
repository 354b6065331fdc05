/*
 * Shows an import plan as a table and writes it to the store only when the user confirms. The plan
 * is either given once or made by a planner, which runs at construction and again at each change
 * of the encoding. Each new plan replaces m_plan and goes through showPlan, which refills the
 * table, the summary and the state of the import button. The import then works from that same
 * m_plan, so what is stored is what was shown last.
 */
#include "ui/dialogs/formimportpreview.h"

#include "ui/dialogs/messagebox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The order must match the header labels in the constructor and the texts array in showPlan.
// NB_COLUMNS comes last so that its value is the number of columns.
enum PreviewColumn { LineColumn, VerdictColumn, NameColumn, AddressColumn, PortColumn, NB_COLUMNS };

// A multi-line text in one table cell: its line breaks shown as ⏎.
QString oneLine(const QString &text)
{
    QString shown = text;
    // The pairs go first: "a\r\nb" becomes "a⏎b", while replacing the lone line feeds first would
    // leave the carriage return in the cell.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("⏎"));
    shown.replace(u'\n', u'⏎');
    return shown;
}

} // namespace

// Builds the dialog with an empty planner, which leaves the encoding box disabled and the plan
// unset; the fixed plan is then stored and shown here.
FormImportPreview::FormImportPreview(ImportPlan plan, const QString &fileName, QWidget *parent)
    : FormImportPreview(Planner(), fileName, parent)
{
    m_plan = std::move(plan);
    showPlan();
}

FormImportPreview::FormImportPreview(Planner planner, const QString &fileName, QWidget *parent)
    : QDialog(parent)
    , m_planner(std::move(planner))
{
    setObjectName(QStringLiteral("FormImportPreview"));
    setWindowTitle(
        QCoreApplication::translate("FormImportPreview", "导入服务器列表 - %1").arg(fileName));
    LstLines = new QTableWidget(0, NB_COLUMNS, this);
    LstLines->setObjectName(QStringLiteral("LstLines"));
    LstLines->setHorizontalHeaderLabels({QCoreApplication::translate("FormImportPreview", "行号"),
                                         QCoreApplication::translate("FormImportPreview", "结果"),
                                         QCoreApplication::translate("FormImportPreview", "名称"),
                                         QCoreApplication::translate("FormImportPreview", "地址"),
                                         QCoreApplication::translate("FormImportPreview", "端口")});
    LstLines->verticalHeader()->hide();
    LstLines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LstLines->setSelectionBehavior(QAbstractItemView::SelectRows);
    LstLines->horizontalHeader()->setStretchLastSection(true);

    CmbEncoding = new QComboBox(this);
    CmbEncoding->setObjectName(QStringLiteral("CmbEncoding"));
    // The first entry carries no data: index 0 stands for automatic detection.
    CmbEncoding->addItem(QCoreApplication::translate("FormImportPreview", "自动识别"));
    // The untranslated name is kept as item data, from which CmbEncoding_Change finds the encoding
    // again. Each name offered must be one that CsvEncodingFromName knows, since the result is
    // dereferenced unchecked.
    for (const QString &name : CsvEncodingChoices())
        CmbEncoding->addItem(CsvEncodingName(*CsvEncodingFromName(name)), name);
    CmbEncoding->setEnabled(bool(m_planner));
    LabSummary = new QLabel(this);
    LabSummary->setObjectName(QStringLiteral("LabSummary"));
    LabSummary->setWordWrap(true);
    CmdImport = new QPushButton(QCoreApplication::translate("FormImportPreview", "导入"), this);
    CmdImport->setObjectName(QStringLiteral("CmdImport"));
    CmdCancel = new QPushButton(QCoreApplication::translate("FormImportPreview", "取消"), this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));

    auto *encoding = new QHBoxLayout;
    encoding->addWidget(
        new QLabel(QCoreApplication::translate("FormImportPreview", "编码："), this));
    encoding->addWidget(CmbEncoding);
    encoding->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(LabSummary, 1);
    buttons->addWidget(CmdImport);
    buttons->addWidget(CmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(encoding);
    layout->addWidget(LstLines, 1);
    layout->addLayout(buttons);
    connect(CmdImport, &QPushButton::clicked, this, &FormImportPreview::CmdImport_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after the box is filled, because adding the first item already changes the current
    // index and would run the planner too early.
    connect(CmbEncoding, &QComboBox::currentIndexChanged, this,
            &FormImportPreview::CmbEncoding_Change);
    resize(640, 400);
    if (m_planner) {
        m_plan = m_planner(std::nullopt);
        showPlan();
    }
}

void FormImportPreview::CmbEncoding_Change(int index)
{
    if (!m_planner)
        return;
    // An index of -1 (no selection) is treated like the automatic entry.
    const std::optional<CsvEncoding> chosen =
        index <= 0 ? std::nullopt : CsvEncodingFromName(CmbEncoding->itemData(index).toString());
    m_plan = m_planner(chosen);
    showPlan();
}

void FormImportPreview::showPlan()
{
    LstLines->setRowCount(int(m_plan.lines.size()));
    for (int row = 0; row < int(m_plan.lines.size()); ++row) {
        const ImportLine &line = m_plan.lines[size_t(row)];
        // One text per column, in the order of PreviewColumn.
        const QString texts[NB_COLUMNS] = {QString::number(line.line), line.reason,
                                           oneLine(line.fields.DisplayName),
                                           oneLine(line.fields.IPAddress), line.fields.Port};
        for (int column = 0; column < NB_COLUMNS; ++column) {
            auto *item = new QTableWidgetItem(texts[column]);
            if (line.verdict == ImportLine::Verdict::Bad)
                item->setForeground(Qt::red);
            else if (line.verdict == ImportLine::Verdict::Duplicate)
                item->setForeground(Qt::gray);
            // The table takes ownership of the item and deletes the one it replaces, so showing
            // another plan leaks nothing.
            LstLines->setItem(row, column, item);
        }
    }
    LstLines->resizeColumnsToContents();
    // A failure names no encoding of its own: the line says which one was tried.
    const QString summary = ImportReport(m_plan).constLast();
    LabSummary->setText(m_plan.error.isEmpty() ? summary
                                               : ImportEncodingText(m_plan) + u'：' + summary);
    // A plan without an error can still hold nothing to import: with three duplicates and no good
    // line the button stays disabled.
    CmdImport->setEnabled(m_plan.error.isEmpty() && m_plan.Count(ImportLine::Verdict::Import) > 0);
}

void FormImportPreview::CmdImport_Click()
{
    // The result is kept even when empty, so a success clears the text of an earlier failure.
    // After a failure the dialog stays open with its plan, and the import can be tried again.
    m_error = ImportServers(m_plan);
    if (!m_error.isEmpty()) {
        // The preview's own event loop lets task runs start; the box waits for their end.
        ShowMessageBox(this, QMessageBox::Warning, windowTitle(), m_error);
        return;
    }
    accept();
}
