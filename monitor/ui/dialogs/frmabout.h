#pragma once

#include <QDialog>

class ProgramStarter;
class QLabel;
class QPushButton;

// The about box: the program's title, version, what it does and what it does not
// promise, and a button that starts the desktop's system information program.
class frmAbout final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmAbout)

public:
    explicit frmAbout(QWidget *parent = nullptr);

    // The title the about box and its message show.
    static QString applicationTitle();

    // Tests give a starter that records instead of starting.
    void setProgramStarter(ProgramStarter &starter) { m_starter = &starter; }

    void cmdSysInfo_Click();
    // Starts the system information program; false when there is none to start.
    bool StartSysInfo();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Form_Load();
    // The construction's steps, in order.
    void buildHeading();
    void buildTexts();
    void buildButtons();

    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdSysInfo = nullptr;
    ProgramStarter *m_starter = nullptr;
};
