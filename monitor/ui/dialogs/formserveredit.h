#pragma once

#include "ui/dialogs/formserverbase.h"

// The edit dialog for one stored server, named by its ID: a save updates it, "删除"
// removes it; both reload the monitored servers and close the dialog. Its caption shows
// the address being edited.
class FormServerEdit final : public FormServerBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormServerEdit)

public:
    explicit FormServerEdit(ServerListLoader load, QWidget *parent = nullptr);

    // Puts the server to edit into the dialog: its ID and its texts.
    void setServer(const QString &id, const ServerFields &fields);

    void CmdDel_Click();
    void CmdCancel_Click() override;

protected:
    SqlCommand saveStatement(const ServerFields &fields) const override;
    QString saveFailureTitle() const override;
    void afterSave() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *lbID = nullptr;
    QPushButton *CmdDel = nullptr;
};
