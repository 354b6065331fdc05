#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <memory>

// The notice window, shown by the notice program (qorvinmon_notice, beside the monitor)
// in a process of its own: the web engine that draws its page costs more memory than the
// whole monitor, and all of it goes when the window closes and its process ends. While
// the process runs, showing the notice again only brings its window forward, by a line on
// the program's standard input; the monitor holds that pipe open for as long as it lives,
// so when the monitor ends, however it ends, the notice program sees the end of its input
// and closes too. A notice program that is missing or fails costs nothing but the notice,
// and is logged once.
class NoticeProgram final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoticeProgram)

public:
    explicit NoticeProgram(QObject *parent = nullptr);
    // Ends a notice still open (End), waiting a moment for it.
    ~NoticeProgram() override;

    // Starts the notice program with the page, the version for the title and the skin file
    // in use (AttachedSkinPath), or brings the open window forward.
    void Show(const QString &page, const QString &versionText);

    // Ends a notice still open as the monitor's end does: the notice program sees the end
    // of its input and closes its window. Returns at once; Closed follows.
    void End();

    // True from the start of the notice program until its process has ended.
    bool IsOpen() const { return m_process != nullptr; }
    // The running notice program's process ID, 0 when none runs.
    qint64 ProcessId() const;

    // The notice program the monitor starts: in the program folder.
    static QString ProgramPath();

signals:
    // The notice program has ended: its window closed, or it failed.
    void Closed();

private:
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void onErrorOccurred(QProcess::ProcessError error);
    void reportFailure(const QString &what);
    void release();

    std::unique_ptr<QProcess> m_process;
    bool m_failureReported = false;
};
