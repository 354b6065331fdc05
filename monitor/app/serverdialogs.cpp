/*
 * Opens the dialogs that work on servers and moves server lists to and from CSV files. The show
 * and ask functions, apart from history and availability, go through WhenRunIdle(), which may run
 * them later, so row texts are copied from the table beforehand. Dialogs that choose or change the
 * list hand back an SQL command, from which loadServerList() fills the engine's table. History and
 * availability go to the history hookup; without one nothing opens. Export and import show errors
 * in a message box and success as a status confirmation.
 */
#include "app/serverdialogs.h"

#include "app/historyhookup.h"
#include "app/mainhookups.h"
#include "engine/monitorengine.h"
#include "engine/whenrunidle.h"
#include "platform/exporttarget.h"
#include "store/loadserverlist.h"
#include "store/serverlistcsv.h"
#include "store/statements.h"
#include "ui/dialogs/filedialogfolder.h"
#include "ui/dialogs/formfind.h"
#include "ui/dialogs/formimportpreview.h"
#include "ui/dialogs/forminfo.h"
#include "ui/dialogs/formserver.h"
#include "ui/dialogs/formserveredit.h"
#include "ui/dialogs/messagebox.h"
#include "ui/dialogs/statusconfirmation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <optional>

namespace {

// A row's texts as the dialogs get them; found is false for a position without a row.
struct RowCopy
{
    bool found = false;
    QString id;
    ServerFields fields;
    QString received; // the data last received, kept in the reply cell's tooltip
};

// nullopt when the table has no rows, which opens no dialog.
std::optional<RowCopy> copyRow(const MonitorTable &table, int position)
{
    if (table.RowCount() == 0)
        return std::nullopt;
    RowCopy copy;
    // Without such a row the dialog keeps its defaults and still opens.
    if (!table.Row(position))
        return copy;
    // A missing cell becomes an empty text, so one absent column does not stop the others.
    auto text = [&](Column column) { return table.CellText(position, column).value_or(QString()); };
    copy.found = true;
    copy.id = text(Column::ID);
    // The braces fill ServerFields by position, so this order has to match the order of its
    // members.
    copy.fields = {text(Column::DisplayName), text(Column::IPAddress),
                   text(Column::Port),        text(Column::PostData),
                   text(Column::ReplyData),   table.IsTicked(position).value_or(false)};
    copy.received = table.CellToolTip(position, Column::ReplyData).value_or(QString());
    return copy;
}

// The file the user picks for a server list, empty when the dialog is cancelled.
QString askServerListFile(QWidget *parent, const QString &name, const QString &title,
                          QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(
        parent, title, FileDialogFolder(),
        QCoreApplication::translate("ServerDialogs", "CSV 文件 (*.csv);;所有文件 (*)"));
    dialog.setObjectName(name);
    dialog.setAcceptMode(mode);
    // Saving adds .csv to a name typed without an extension; opening accepts only one existing
    // file.
    if (mode == QFileDialog::AcceptSave) {
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        dialog.selectFile(FileDialogSuggestion(QStringLiteral("ServerList.csv")));
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // Only an accepted choice changes the remembered folder; cancelling leaves it alone.
    RememberFileDialogFolder(dialog.selectedFiles().constFirst());
    return dialog.selectedFiles().constFirst();
}

} // namespace

ServerDialogs::ServerDialogs(QWidget &window, MonitorEngine &engine, const MainHookups &hookups)
    : m_window(window)
    , m_engine(engine)
    , m_hookups(hookups)
{}

void ServerDialogs::loadServerList(const SqlCommand &command)
{
    LoadServerList(m_engine.Table(), m_engine, command);
}

void ServerDialogs::showAddServer()
{
    WhenRunIdle(&m_window, [this] {
        // The dialog gets the loading as a callback, so it needs to be given neither the table nor
        // the engine. It lives on the stack until exec() returns.
        FormServer dialog([this](const SqlCommand &command) { loadServerList(command); },
                          &m_window);
        dialog.exec();
    });
}

void ServerDialogs::showFind()
{
    WhenRunIdle(&m_window, [this] {
        FormFind dialog([this](const SqlCommand &command) { loadServerList(command); }, &m_window);
        dialog.exec();
    });
}

void ServerDialogs::showServerInfo(int position)
{
    // The texts are taken now: the table may change before and while the dialog shows.
    const std::optional<RowCopy> row = copyRow(m_engine.Table(), position);
    if (!row)
        return;
    // Captures the row by value, because this function may have returned before the dialog is
    // shown.
    auto show = [this, row = *row] {
        FormInfo dialog(&m_window);
        dialog.setPingSettings(m_engine.Settings().ping);
        if (row.found) {
            // A captured value is const in this lambda, so the reply is replaced in a copy.
            ServerFields fields = row.fields;
            fields.ReplyData = row.received; // the data last received, not the expected
            dialog.setServer(fields);
            if (m_hookups.history()) {
                dialog.enableHistory();
                // The dialog is also the sender, so this connection, with its reference to the
                // dialog, ends when the dialog does.
                QObject::connect(&dialog, &FormInfo::historyRequested, &m_window,
                                 [this, &dialog, id = row.id] {
                                     // Asked again at the click, so a hookup that is gone by then
                                     // is not used.
                                     if (HistoryHookup *history = m_hookups.history())
                                         history->showHistory(id.toInt(), &dialog);
                                 });
            }
        }
        dialog.exec();
    };
    WhenRunIdle(&m_window, show);
}

void ServerDialogs::showServerEdit(int position)
{
    const std::optional<RowCopy> row = copyRow(m_engine.Table(), position);
    if (!row)
        return;
    auto show = [this, row = *row] {
        FormServerEdit dialog([this](const SqlCommand &command) { loadServerList(command); },
                              &m_window);
        // ReplyData stays the expected reply from the cell here, not the data last received as in
        // the detail dialog.
        if (row.found)
            dialog.setServer(row.id, row.fields);
        dialog.exec();
    };
    WhenRunIdle(&m_window, show);
}

void ServerDialogs::showHistory(int position)
{
    // Read and used straight away, without WhenRunIdle(), so no copy of the row is needed; without
    // an ID nothing opens.
    const auto id = m_engine.Table().CellText(position, Column::ID);
    if (HistoryHookup *history = m_hookups.history(); history && id)
        history->showHistory(id->toInt(), &m_window);
}

void ServerDialogs::showAvailability()
{
    if (HistoryHookup *history = m_hookups.history())
        history->showAvailability();
}

void ServerDialogs::askExportServers()
{
    WhenRunIdle(&m_window, [this] {
        const QString path =
            askServerListFile(&m_window, QStringLiteral("FileDialogExportServers"),
                              QCoreApplication::translate("ServerDialogs", "导出服务器列表"),
                              QFileDialog::AcceptSave);
        if (!path.isEmpty())
            exportServersTo(path);
    });
}

void ServerDialogs::askImportServers()
{
    WhenRunIdle(&m_window, [this] {
        const QString path =
            askServerListFile(&m_window, QStringLiteral("FileDialogImportServers"),
                              QCoreApplication::translate("ServerDialogs", "导入服务器列表"),
                              QFileDialog::AcceptOpen);
        if (!path.isEmpty())
            importServersFrom(path);
    });
}

bool ServerDialogs::exportServersTo(const QString &path)
{
    // One error text runs through the steps: a refused target skips building the list, and any
    // error so far skips the writing. A text left at the end is shown, and the function returns
    // false.
    QString error = ExportTargetRefusal(path);
    const QByteArray bytes = error.isEmpty() ? ExportServerList(error) : QByteArray();
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed write
    // normally leaves an existing file as it was.
    QSaveFile file(path);
    // The steps run in order and stop at the first failure; a short write counts as one, since
    // write() has to return the full size.
    if (error.isEmpty()
        && !(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()))
        error = QCoreApplication::translate("ServerDialogs", "无法写入 %1：%2")
                    .arg(path, file.errorString());
    if (!error.isEmpty()) {
        ShowMessageBox(&m_window, QMessageBox::Warning,
                       QCoreApplication::translate("ServerDialogs", "导出服务器列表"), error);
        return false;
    }
    // The count is taken from the bytes just written, so it agrees with the file.
    ShowStatusConfirmation(&m_window,
                           QCoreApplication::translate("ServerDialogs", "已导出 %1 台服务器到 %2")
                               .arg(CsvRecordsBelowHeader(bytes))
                               .arg(QDir::toNativeSeparators(path)));
    return true;
}

bool ServerDialogs::importServersFrom(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessageBox(&m_window, QMessageBox::Warning,
                       QCoreApplication::translate("ServerDialogs", "导入服务器列表"),
                       QCoreApplication::translate("ServerDialogs", "无法读取 %1：%2")
                           .arg(path, file.errorString()));
        return false;
    }
    // The file is read once and kept, so a change of encoding in the preview plans the same bytes
    // again.
    const QByteArray bytes = file.readAll();
    FormImportPreview preview(
        [bytes](std::optional<CsvEncoding> encoding) { return PlanServerImport(bytes, encoding); },
        QFileInfo(path).fileName(), &m_window);
    // Cancelling is not an error: the result is false, but no message appears and the table is not
    // reloaded.
    if (preview.exec() != QDialog::Accepted)
        return false;
    LoadServerList(m_engine.Table(), m_engine, SelectMonitoredServers());
    const ImportPlan &plan = preview.plan(); // in the encoding chosen at last
    QString done = QCoreApplication::translate("ServerDialogs", "已从 %1 导入 %2 台服务器")
                       .arg(QDir::toNativeSeparators(path))
                       .arg(plan.Count(ImportLine::Verdict::Import));
    // The skipped lines are the rest of the plan: 12 lines with 9 to import give 3. At 0 the
    // phrase is left out.
    if (const int skipped = int(plan.lines.size()) - plan.Count(ImportLine::Verdict::Import))
        done += QCoreApplication::translate("ServerDialogs", "，跳过 %1 行").arg(skipped);
    ShowStatusConfirmation(&m_window, done);
    return true;
}
