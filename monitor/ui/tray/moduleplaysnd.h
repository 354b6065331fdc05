#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QSoundEffect;

// Plays an alert sound file without waiting for it. A file that is missing or cannot
// be played gives the desktop's default alert instead. A new sound stops the one still
// playing. Without an audio device nothing is heard, and nothing fails.
class ModulePlaySnd final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModulePlaySnd)

public:
    explicit ModulePlaySnd(QObject *parent = nullptr);
    ~ModulePlaySnd() override;

    // Returns at once; the file is loaded and played by the event loop.
    void PlaySnd(const QString &file);

    // Replaces the default alert (QApplication::beep); an empty function restores it.
    void SetDefaultAlertForTesting(std::function<void()> alert);

private:
    void playDefaultAlert();
    void onStatusChanged();

    std::unique_ptr<QSoundEffect> m_effect;
    QString m_file;
    bool m_playWhenReady = false;
    quint64 m_loads = 0;
    std::function<void()> m_defaultAlert;
};
