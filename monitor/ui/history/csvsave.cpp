#include "ui/history/csvsave.h"

#include "platform/exporttarget.h"

#include <QFileDialog>
#include <QMessageBox>

void SaveCsvAs(QWidget *parent, const QString &suggestedName,
               const std::function<bool(const QString &path)> &save)
{
    const QString caption = QStringLiteral("导出CSV");
    const QString path =
        QFileDialog::getSaveFileName(parent, caption, suggestedName, QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    if (const QString refusal = ExportTargetRefusal(path); !refusal.isEmpty()) {
        QMessageBox::warning(parent, caption, refusal);
        return;
    }
    if (!save(path))
        QMessageBox::warning(parent, caption, QStringLiteral("无法写入文件：%1").arg(path));
}
