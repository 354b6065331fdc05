#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <functional>

// Log lines written from another thread (a service's sending thread), read by the test.
struct LogLines
{
    QMutex mutex;
    QStringList lines;
    std::function<void(const QString &)> sink()
    {
        return [this](const QString &line) {
            QMutexLocker lock(&mutex);
            lines << line;
        };
    }
    int count()
    {
        QMutexLocker lock(&mutex);
        return int(lines.size());
    }
};
