#include "ui/dialogs/formsetup.h"

#include "ui/tray/traymessage.h"

#include <QCursor>

FormSetup::FormSetup(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormSetup"));
    setWindowTitle(QStringLiteral("系统配置"));
}

void FormSetup::TrayMouseMessage(int message)
{
    switch (message) {
    case TrayMessage::LeftDoubleClick:
    case TrayMessage::BalloonClick:
        emit RestoreMainWindowRequested();
        break;
    case TrayMessage::RightButtonUp:
        // The menu that follows belongs to this window, so it comes to the front first.
        raise();
        activateWindow();
        emit SystemMenuRequested(QCursor::pos());
        break;
    default:
        break;
    }
}

bool FormSetup::event(QEvent *event)
{
    if (event->type() == TrayMessageEvent::EventType()) {
        TrayMouseMessage(static_cast<TrayMessageEvent *>(event)->Message());
        return true;
    }
    return QDialog::event(event);
}
