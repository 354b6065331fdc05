#pragma once

#include "ui/tray/moduleplaysnd.h"
#include "ui/tray/moduletrayicon.h"

#include <QObject>
#include <QTimer>
#include <functional>

class FormSetup;
class QMenu;
struct MonitorSettings;

// The main window's notification-area side: the icon, kept by the hidden settings dialog's
// window; the icon's messages (bring the window back, open the system menu); the alert
// balloon with its sound; and the envelope that blinks after an alert until the window is
// activated.
class MainTray final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainTray)

public:
    // `settings` tells at each alert whether it plays the sound.
    explicit MainTray(const MonitorSettings &settings);

    // Puts the icon on `owner` with `caption` and `tip`; the icon's restore message calls
    // `restore`, its menu message opens `systemMenu`.
    void attach(FormSetup &owner, QMenu &systemMenu, const QString &caption, const QString &tip,
                std::function<void()> restore);
    void setTip(const QString &text);
    // The balloon, the sound when the settings ask for it, and the blinking.
    void showAlert(const QString &text, const QString &title);
    // One blink: the envelope and the empty picture in turns.
    void TimerTrayFlash_Timer();
    // Ends the blinking and shows the program's picture again.
    void stopFlashing();
    void removeIcon();

    ModuleTrayIcon &icon() { return m_tray; }
    ModulePlaySnd &sound() { return m_sound; }

    QTimer TimerTrayFlash;
    bool bTrayFlash = false; // the next blink shows the empty picture

private:
    const MonitorSettings &m_settings;
    ModuleTrayIcon m_tray;
    ModulePlaySnd m_sound;
    FormSetup *m_owner = nullptr;
};
