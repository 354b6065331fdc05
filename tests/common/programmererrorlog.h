#pragma once

#include "table/programmercheck.h"

#include <QString>
#include <QStringList>

// Collects the programmer-error reports made while it lives; other messages go on to the
// handler that was installed before.
class ProgrammerErrorLog
{
public:
    ProgrammerErrorLog()
    {
        s_active = this;
        m_previous = qInstallMessageHandler(&ProgrammerErrorLog::handle);
    }
    ~ProgrammerErrorLog()
    {
        qInstallMessageHandler(m_previous);
        s_active = nullptr;
    }
    ProgrammerErrorLog(const ProgrammerErrorLog &) = delete;
    ProgrammerErrorLog &operator=(const ProgrammerErrorLog &) = delete;

    int count() const { return int(m_messages.size()); }
    const QStringList &messages() const { return m_messages; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (s_active && context.category
            && QLatin1StringView(context.category) == QLatin1StringView("qorvinmon.programmer")) {
            s_active->m_messages << text;
            return;
        }
        if (s_active && s_active->m_previous)
            s_active->m_previous(type, context, text);
    }

    inline static ProgrammerErrorLog *s_active = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_messages;
};
