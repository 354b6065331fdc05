#include "ui/tray/moduleplaysnd.h"

#include <QApplication>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

ModulePlaySnd::ModulePlaySnd(QObject *parent)
    : QObject(parent)
{}

ModulePlaySnd::~ModulePlaySnd() = default;

void ModulePlaySnd::PlaySnd(const QString &file)
{
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable()) {
        playDefaultAlert();
        return;
    }

    const QString path = info.absoluteFilePath();
    if (!m_effect || path != m_file || m_effect->status() == QSoundEffect::Error) {
        // A fresh effect per file, and again after a failed load, which leaves an effect
        // in its error state for good.
        m_effect = std::make_unique<QSoundEffect>();
        connect(m_effect.get(), &QSoundEffect::statusChanged, this,
                &ModulePlaySnd::onStatusChanged);
        m_file = path;
        m_playWhenReady = true;
        // Qt keeps every loaded sample by its address, a failed one too, and a new effect
        // on the address of a failed sample never leaves its loading state. Each load
        // therefore gets an address of its own.
        QUrl source = QUrl::fromLocalFile(path);
        source.setQuery(QStringLiteral("load=%1").arg(++m_loads));
        m_effect->setSource(source);
        onStatusChanged();
        return;
    }

    switch (m_effect->status()) {
    case QSoundEffect::Ready:
        m_effect->stop();
        m_effect->play();
        break;
    case QSoundEffect::Error:
        playDefaultAlert();
        break;
    case QSoundEffect::Null:
    case QSoundEffect::Loading:
        m_playWhenReady = true;
        break;
    }
}

void ModulePlaySnd::SetDefaultAlertForTesting(std::function<void()> alert)
{
    m_defaultAlert = std::move(alert);
}

void ModulePlaySnd::playDefaultAlert()
{
    if (m_defaultAlert)
        m_defaultAlert();
    else
        QApplication::beep();
}

void ModulePlaySnd::onStatusChanged()
{
    if (!m_effect || !m_playWhenReady)
        return;
    switch (m_effect->status()) {
    case QSoundEffect::Ready:
        m_playWhenReady = false;
        m_effect->play();
        break;
    case QSoundEffect::Error:
        m_playWhenReady = false;
        playDefaultAlert();
        break;
    case QSoundEffect::Null:
    case QSoundEffect::Loading:
        break;
    }
}
