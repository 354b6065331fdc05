#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

// The tool's one window: the control files of its folder, the button that copies them
// into the Wine prefix's system folder and registers them, and the log of each step.
class FormMain final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormMain)

public:
    explicit FormMain(QWidget *parent = nullptr);

    // Lists the control files of the tool folder, once.
    void Form_Load();
    // One registration pass over the listed files; each pass appends to the log.
    void Command1_Click();

    QListWidget *FileList = nullptr;
    QPushButton *Command1 = nullptr;
    QListWidget *LstLog = nullptr;
    QLabel *LBState = nullptr;

private:
    void AddLog(const QString &line);
    void ShowState(const QString &text);
    void PlaceControls();
    int Pixels(int twips) const;

    QString m_sourceFolder;
};
