#pragma once

#include <QDialog>
#include <QPoint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct MonitorSettings;

// The settings dialog "系统配置": edits the monitoring options, saves them into the
// settings file and hands them to the running program. Its window lives from start-up to
// exit, hidden when not in use, and is the owner of the notification-area icon: the
// icon's mouse messages arrive here (TrayMessageEvent) and are acted upon by
// trayMouseMessage.
class FormSetup final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormSetup)

public:
    // Fills the fields once, from `running` and the stored skin name; `running` is the
    // program's working copy of the options and must outlive the dialog.
    explicit FormSetup(MonitorSettings &running, QWidget *parent = nullptr);

    // Shows the dialog modal to the whole program (placed by WindowPlacement), its skin box
    // showing the skin in use (the theme menu may have changed it). Returns at once.
    void showModal();

    // One icon mouse message: a double-click on the icon or a click on the balloon asks
    // for the main window; the right button brings this window to the foreground and
    // asks for the system menu at the pointer; anything else does nothing.
    void trayMouseMessage(int message);

    // Fills ComboSkin with the files of the skin folder.
    void SkinList();
    // Fills the fields from the running values and the stored skin name.
    void loadINI();
    // Stores the fields and applies them; a failure shows the error box and keeps the
    // dialog open.
    void CmdSave_Click();
    void CmdCancel_Click();

signals:
    void restoreMainWindowRequested();
    void systemMenuRequested(const QPoint &globalPos);

protected:
    bool event(QEvent *event) override;

private:
    // The controls as designed: buildControls() makes the frame, then calls the others.
    void buildControls();
    void buildLabels();
    void buildNumberBoxes();
    void buildSkinAndSound();
    void buildLanguage();
    void buildButtons();
    void setTwipsGeometry(QWidget *widget, int left, int top, int width, int height) const;
    void previewSkin();

    MonitorSettings &m_running;

    QGroupBox *Frame1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLineEdit *TextTimerN = nullptr;
    QLineEdit *TextReplyLim = nullptr;
    QLineEdit *TextPingLim = nullptr;
    QLineEdit *TextTimeOut = nullptr;
    QComboBox *ComboSkin = nullptr;
    QCheckBox *CheckSnd = nullptr;
    QLabel *LabelLanguage = nullptr;
    QComboBox *ComboLanguage = nullptr;
    int m_languageLoaded = 0; // the language entry as last read or written
    QPushButton *CmdSave = nullptr;
    QPushButton *CmdCancel = nullptr;
};
