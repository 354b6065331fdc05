#pragma once

#include "store/serverlistcsv.h"

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// The preview of a server list import: each line of the file with its verdict and the
// encoding the file is read in, before anything is written. Given a way to plan the file
// again, the encoding can be chosen ("编码"), and the lines are read again in it. "导入"
// adds the good lines (in one transaction) and closes; "取消" closes without writing.
class FormImportPreview final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormImportPreview)

public:
    // The file's plan in the encoding given, or in the one found without one.
    using Planner = std::function<ImportPlan(std::optional<CsvEncoding>)>;

    FormImportPreview(ImportPlan plan, const QString &fileName, QWidget *parent = nullptr);
    FormImportPreview(Planner planner, const QString &fileName, QWidget *parent = nullptr);

    void CmdImport_Click();
    // The store's failure text of the last import, empty after a success.
    const QString &importError() const { return m_error; }
    // The plan shown last, in the encoding chosen.
    const ImportPlan &plan() const { return m_plan; }

private:
    void showPlan();
    void CmbEncoding_Change(int index);

    ImportPlan m_plan;
    Planner m_planner;
    QComboBox *CmbEncoding = nullptr;
    QTableWidget *LstLines = nullptr;
    QLabel *LabSummary = nullptr;
    QPushButton *CmdImport = nullptr;
    QPushButton *CmdCancel = nullptr;
    QString m_error;
};
