#include "ui/notice/noticeprogram.h"

#include "config/programtranslation.h"
#include "platform/apppath.h"
#include "ui/skin/moduleskin.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcNotice, "qorvinmon.notice")

const QString programName = QStringLiteral("qorvinmon_notice");
// The notice program reads the same word (notice/monitorchannel.cpp).
const QByteArray raiseLine = QByteArrayLiteral("raise\n");
// How long a notice still open at the monitor's end may take to close by itself.
constexpr int closingMs = 3000;

} // namespace

NoticeProgram::NoticeProgram(QObject *parent)
    : QObject(parent)
{}

NoticeProgram::~NoticeProgram()
{
    if (!m_process)
        return;
    m_process->disconnect(this);
    End();
    if (!m_process->waitForFinished(closingMs)) {
        m_process->kill();
        m_process->waitForFinished(closingMs);
    }
}

void NoticeProgram::End()
{
    if (m_process)
        m_process->closeWriteChannel();
}

QString NoticeProgram::ProgramPath()
{
    return GetAppPath() + programName;
}

qint64 NoticeProgram::ProcessId() const
{
    return m_process ? m_process->processId() : 0;
}

void NoticeProgram::Show(const QString &page, const QString &versionText)
{
    if (m_process) {
        m_process->write(raiseLine);
        return;
    }
    m_process = std::make_unique<QProcess>();
    // Its messages go where the monitor's go; its input is the monitor's line to it.
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(m_process.get(), &QProcess::finished, this, &NoticeProgram::onFinished);
    connect(m_process.get(), &QProcess::errorOccurred, this, &NoticeProgram::onErrorOccurred);
    // The notice takes the monitor's look: the skin file in use, or none for the built-in one.
    QStringList arguments;
    if (InstalledProgramLanguage() == ProgramLanguage::English)
        arguments << QStringLiteral("--language") << QStringLiteral("en");
    arguments << page << versionText;
    if (const QString skin = AttachedSkinPath(); !skin.isEmpty())
        arguments << skin;
    m_process->start(ProgramPath(), arguments);
}

void NoticeProgram::onFinished(int exitCode, QProcess::ExitStatus status)
{
    if (status == QProcess::CrashExit)
        reportFailure(QStringLiteral("ended abnormally"));
    else if (exitCode != 0)
        reportFailure(QStringLiteral("ended with exit code %1").arg(exitCode));
    release();
}

void NoticeProgram::onErrorOccurred(QProcess::ProcessError error)
{
    // A crash arrives here too, followed by finished; only a start that failed ends here.
    if (error != QProcess::FailedToStart)
        return;
    reportFailure(QStringLiteral("could not be started (%1)").arg(m_process->errorString()));
    release();
}

void NoticeProgram::reportFailure(const QString &what)
{
    if (m_failureReported)
        return;
    m_failureReported = true;
    qCWarning(lcNotice).noquote() << "The notice program" << ProgramPath() << what
                                  << "; the notice window is not shown.";
}

// The process object goes once its signal has returned.
void NoticeProgram::release()
{
    if (!m_process)
        return;
    m_process.release()->deleteLater();
    emit Closed();
}
