#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Collects the messages logged under one category while it lives; other messages go on to
// the handler that was installed before. One at a time.
class CategoryLog
{
public:
    explicit CategoryLog(QByteArray category)
        : m_category(std::move(category))
    {
        s_active = this;
        m_previous = qInstallMessageHandler(&CategoryLog::handle);
    }
    ~CategoryLog()
    {
        qInstallMessageHandler(m_previous);
        s_active = nullptr;
    }
    CategoryLog(const CategoryLog &) = delete;
    CategoryLog &operator=(const CategoryLog &) = delete;

    int count() const { return int(m_messages.size()); }
    const QStringList &messages() const { return m_messages; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (s_active && context.category && s_active->m_category == context.category) {
            s_active->m_messages << text;
            return;
        }
        if (s_active && s_active->m_previous)
            s_active->m_previous(type, context, text);
    }

    inline static CategoryLog *s_active = nullptr;
    QByteArray m_category;
    QtMessageHandler m_previous = nullptr;
    QStringList m_messages;
};
