#pragma once

#include "ui/dialogs/formserverfields.h"
#include "ui/dialogs/messagebox.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class ServerConnectionTest;
struct ServerFields;
struct SqlCommand;

// What the add and the edit dialog share: the server's fields with their defaults, the
// template button, the save checks and the one-shot connection test. Each dialog states
// only what it does differently: the statement a save runs, the title of a failed save,
// what follows a successful one, and what leaving does.
class FormServerBase : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormServerBase)

public:
    // The boxes' texts and the check box as they stand.
    ServerFields Fields() const;
    // Puts a server's texts into the boxes and sets the check box.
    void setFields(const ServerFields &fields);

    void CmdAuto_Click();
    void CmdTest_Click();
    void CmdSave_Click();
    // "退出": leaves the dialog.
    virtual void CmdCancel_Click() = 0;

protected:
    FormServerBase(const QString &name, const QString &caption, ServerListLoader load,
                   QWidget *parent);

    virtual SqlCommand saveStatement(const ServerFields &fields) const = 0;
    virtual QString saveFailureTitle() const = 0;
    virtual void afterSave() = 0;

    void reloadMonitoredServers();

    QGroupBox *Frame1 = nullptr;
    ServerTextBoxes m_boxes;
    QCheckBox *CheckInUse = nullptr;
    QLabel *lb_WskState = nullptr;
    // Under the boxes after a test brought a reply of several lines: what a reply worth
    // saving is.
    QLabel *lbReplyHint = nullptr;
    QPushButton *CmdAuto = nullptr;
    QPushButton *CmdTest = nullptr;
    QPushButton *CmdSave = nullptr;
    QPushButton *CmdCancel = nullptr;
    // The row of buttons, for a dialog that adds its own before "退出".
    QHBoxLayout *m_buttons = nullptr;

private:
    // The construction's steps, in order.
    void buildServerFields();
    void layOutServerFields();
    void buildStateAndButtons();
    void setTabChain();

    ServerListLoader m_load;
    ServerConnectionTest *m_test = nullptr;
};
