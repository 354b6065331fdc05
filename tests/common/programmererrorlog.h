#pragma once

#include "table/programmercheck.h"

#include <QString>
#include <QStringList>

// Collects the failed programmer checks made while it lives, in every build type, instead
// of failing the test: a test that expects impossible calls captures them with it.
class ProgrammerErrorLog
{
public:
    ProgrammerErrorLog()
    {
        s_active = this;
        m_previous = programmercheck::SetHandler(&ProgrammerErrorLog::handle);
    }
    ~ProgrammerErrorLog()
    {
        programmercheck::SetHandler(m_previous);
        s_active = nullptr;
    }
    ProgrammerErrorLog(const ProgrammerErrorLog &) = delete;
    ProgrammerErrorLog &operator=(const ProgrammerErrorLog &) = delete;

    int count() const { return int(m_messages.size()); }
    const QStringList &messages() const { return m_messages; }

private:
    static void handle(const char *expression, const char *file, int line)
    {
        s_active->m_messages << QStringLiteral("%1:%2: impossible argument: %3")
                                    .arg(QString::fromUtf8(file))
                                    .arg(line)
                                    .arg(QString::fromUtf8(expression));
    }

    inline static ProgrammerErrorLog *s_active = nullptr;
    programmercheck::Handler m_previous = nullptr;
    QStringList m_messages;
};
