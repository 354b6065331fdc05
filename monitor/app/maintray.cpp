/*
 * Keeps the notification-area icon and its alerts. attach() has to come first, as it stores the
 * owner that the tip and balloon calls pass on. An alert then starts a one-second timer that swaps
 * the icon's picture until stopFlashing() restores the program's.
 */
#include "app/maintray.h"

#include "config/settings.h"
#include "platform/apppath.h"
#include "ui/dialogs/formsetup.h"
#include "ui/tray/trayimages.h"

#include <QMenu>

MainTray::MainTray(const MonitorSettings &settings)
    : m_settings(settings)
{
    TimerTrayFlash.setObjectName(QStringLiteral("TimerTrayFlash"));
    TimerTrayFlash.setInterval(1000);
    connect(&TimerTrayFlash, &QTimer::timeout, this, &MainTray::TimerTrayFlash_Timer);
}

void MainTray::attach(FormSetup &owner, QMenu &systemMenu, const QString &caption,
                      const QString &tip, std::function<void()> restore)
{
    m_owner = &owner;
    connect(&owner, &FormSetup::restoreMainWindowRequested, this, std::move(restore));
    // The menu is captured by reference, so it has to live as long as this connection.
    connect(&owner, &FormSetup::systemMenuRequested, this,
            [&systemMenu](const QPoint &at) { systemMenu.popup(at); });
    m_tray.AddTrayIcon(&owner, TrayPicture(TrayPictureIndex::Program), caption);
    m_tray.SetStatusNotifierMenu(&systemMenu);
    m_tray.SetTrayTip(&owner, tip);
}

void MainTray::setTip(const QString &text)
{
    m_tray.SetTrayTip(m_owner, text);
}

void MainTray::showAlert(const QString &text, const QString &title)
{
    // The sound's path is joined without a separator, so GetAppPath() has to end with one.
    if (m_settings.bPlaySnd != 0)
        m_sound.PlaySnd(GetAppPath() + QStringLiteral("Sound/NewMessage.wav"));
    m_tray.ShowBalloonTip(m_owner, text, title);
    // Restarting a running timer would put its next tick off again, so alerts that come
    // faster than the blink would hold the icon still.
    if (!TimerTrayFlash.isActive())
        TimerTrayFlash.start();
}

void MainTray::TimerTrayFlash_Timer()
{
    // Flipped before use: the first tick turns false into true and shows the empty picture.
    bTrayFlash = !bTrayFlash;
    m_tray.SetTrayIcon(bTrayFlash ? TrayPictureIndex::Transparent : TrayPictureIndex::Envelope);
}

void MainTray::stopFlashing()
{
    TimerTrayFlash.stop();
    m_tray.SetTrayIcon(TrayPictureIndex::Program);
}

void MainTray::removeIcon()
{
    m_tray.DelTrayIcon();
}
