/*
 * Stores screen calls in public members: panels and startCaption keep the latest text, while the
 * lists keep earlier ones too. Optional callbacks let a test act during a call, once it is
 * recorded.
 */
#pragma once

#include "table/monitorscreen.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <utility>
#include <vector>

// A MonitorScreen that remembers what the monitor showed.
class RecordingScreen final : public MonitorScreen
{
public:
    void SetPanelText(int panel, const QString &text) override
    {
        // Panel 1 goes to panels[0]; a number outside 1 to 5 changes no slot but still enters the
        // history, where panel 2 showing "ok" becomes "2|ok".
        if (panel >= 1 && panel <= 5)
            panels[size_t(panel - 1)] = text;
        panelHistory.append(QString::number(panel) + u'|' + text);
        if (onPanelText)
            onPanelText(panel);
    }
    void SetCaption(const QString &text) override { captions.append(text); }
    void SetTrayTip(const QString &text) override { trayTips.append(text); }
    void SetStartCaption(const QString &text) override { startCaption = text; }
    void ShowMsg(const QString &text, const QString &title) override
    {
        messages.emplace_back(text, title);
    }
    void SetColor() override
    {
        ++colorCalls;
        if (onSetColor)
            onSetColor();
    }

    std::array<QString, 5> panels;
    QStringList panelHistory;
    QStringList captions;
    QStringList trayTips;
    QString startCaption;
    std::vector<std::pair<QString, QString>> messages;
    int colorCalls = 0;
    // May stay empty; colorCalls already counts the current call when this runs.
    std::function<void()> onSetColor;
    std::function<void(int panel)> onPanelText;
};
