#pragma once

#include "store/serverlistcsv.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

// The preview of a server list import: each line of the file with its verdict, before
// anything is written. "导入" adds the good lines (in one transaction) and closes; "取消"
// closes without writing.
class FormImportPreview final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormImportPreview)

public:
    FormImportPreview(ImportPlan plan, const QString &fileName, QWidget *parent = nullptr);

    void CmdImport_Click();
    // The store's failure text of the last import, empty after a success.
    const QString &importError() const { return m_error; }

private:
    ImportPlan m_plan;
    QTableWidget *LstLines = nullptr;
    QLabel *LabSummary = nullptr;
    QPushButton *CmdImport = nullptr;
    QPushButton *CmdCancel = nullptr;
    QString m_error;
};
