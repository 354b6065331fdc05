#pragma once

#include "ui/dialogs/formserverbase.h"

// The add dialog: every save stores one more server and the dialog stays open for the
// next; leaving with "退出" brings the monitored ones into the table.
class FormServer final : public FormServerBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormServer)

public:
    explicit FormServer(ServerListLoader load, QWidget *parent = nullptr);

    void CmdCancel_Click() override;

protected:
    SqlCommand saveStatement(const ServerFields &fields) const override;
    QString saveFailureTitle() const override;
    void afterSave() override;
};
