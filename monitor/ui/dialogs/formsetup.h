#pragma once

#include <QDialog>
#include <QPoint>

// The settings dialog. Its window lives from start-up to exit, hidden when not in use,
// and is the owner of the notification-area icon: the icon's mouse messages arrive here
// (TrayMessageEvent) and are acted upon by TrayMouseMessage.
class FormSetup final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormSetup)

public:
    explicit FormSetup(QWidget *parent = nullptr);

    // One icon mouse message: a double-click on the icon or a click on the balloon asks
    // for the main window; the right button brings this window to the foreground and
    // asks for the system menu at the pointer; anything else does nothing.
    void TrayMouseMessage(int message);

signals:
    void RestoreMainWindowRequested();
    void SystemMenuRequested(const QPoint &globalPos);

protected:
    bool event(QEvent *event) override;
};
