/*
 * Carries out an export from the file dialog to the closing message, leaving the writing itself to
 * the caller's `save`. A cancelled dialog ends it silently; a refused path or a failed write ends
 * it with a warning.
 */
#include "ui/history/csvsave.h"

#include "platform/exporttarget.h"
#include "ui/dialogs/filedialogfolder.h"
#include "ui/dialogs/statusconfirmation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

void SaveCsvAs(QWidget *parent, const QString &suggestedName,
               const std::function<bool(const QString &path)> &save)
{
    const QString caption = QCoreApplication::translate("History", "导出CSV");
    const QString path = QFileDialog::getSaveFileName(
        parent, caption, FileDialogSuggestion(suggestedName), QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    // Asked before `save` runs, so a refused target is not written to and its folder is not
    // remembered.
    if (const QString refusal = ExportTargetRefusal(path); !refusal.isEmpty()) {
        QMessageBox::warning(parent, caption, refusal);
        return;
    }
    RememberFileDialogFolder(path);
    if (!save(path)) {
        QMessageBox::warning(parent, caption,
                             QCoreApplication::translate("History", "无法写入文件：%1").arg(path));
        return;
    }
    QFile written(path);
    // Counted from the file as read back, not from what was meant to be written; if it can't be
    // reopened, the message says 0.
    const int lines =
        written.open(QIODevice::ReadOnly) ? CsvRecordsBelowHeader(written.readAll()) : 0;
    ShowStatusConfirmation(parent,
                           QCoreApplication::translate("History", "已导出 %1 行到 %2")
                               .arg(QString::number(lines), QDir::toNativeSeparators(path)));
}
