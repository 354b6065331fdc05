#pragma once

#include "ui/dialogs/formserverfields.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// The search dialog: one keyword, one search over the stored servers, which replaces
// the monitor table, then the dialog closes. Closing it otherwise searches nothing.
class FormFind final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormFind)

public:
    explicit FormFind(ServerListLoader load, QWidget *parent = nullptr);

    void CmdFind_Click();

private:
    QLineEdit *TextKeyword = nullptr;
    QPushButton *CmdFind = nullptr;
    ServerListLoader m_load;
};
