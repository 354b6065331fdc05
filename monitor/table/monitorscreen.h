#pragma once

#include <QString>

// What the monitoring logic may do to the screen. The main window implements it;
// tests implement it with a recorder.
class MonitorScreen
{
public:
    virtual ~MonitorScreen() = default;

    // Status panels 1..5.
    virtual void SetPanelText(int panel, const QString &text) = 0;
    virtual void SetCaption(const QString &text) = 0;
    virtual void SetTrayTip(const QString &text) = 0;
    // Caption of CmdStart and Menu_Start.
    virtual void SetStartCaption(const QString &text) = 0;
    // Alert balloon with sound and blinking.
    virtual void ShowMsg(const QString &text, const QString &title) = 0;
    // Repaint the row colours from the table's current marks.
    virtual void SetColor() = 0;
};
