#pragma once

#include <QObject>
#include <QString>

class HistoryStore;
class MonitorEngine;

// The history file kept by the task runs, the same for the desktop and the headless
// monitor: the store over the program folder's History.db with the settings file's
// retention, listening to every run of `engine` and told of each change of the server
// list. Problems with the file come as one text each, for the caller to show.
class HistoryRecording final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryRecording)

public:
    // Reads the retention from the settings file, which must be chosen by now.
    explicit HistoryRecording(MonitorEngine &engine, QObject *parent = nullptr);
    // Writes what the runs left and stops the history thread.
    ~HistoryRecording() override;

    HistoryStore &Store() { return *m_store; }
    const QString &Path() const { return m_path; }

signals:
    // The file cannot be written, or a damaged one was set aside: once per series.
    void problemFound(const QString &text);
    void problemCleared();

private:
    MonitorEngine &m_engine;
    QString m_path;
    HistoryStore *m_store = nullptr;
};
