#pragma once

#include <QByteArray>
#include <QObject>
#include <QThreadPool>
#include <functional>
#include <map>

// Who may read the endpoint: a bearer token, users with bcrypt-hashed passwords (basic
// authentication), both or neither. A bcrypt check takes tens of milliseconds, so it runs
// on a worker thread; a user's password once found right is remembered (as a digest) until
// the users change, so Prometheus' scrapes cost one check, and guesses never block the
// GUI thread.
class MetricsAuth final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MetricsAuth)

public:
    using Verdict = std::function<void(bool allowed)>;

    explicit MetricsAuth(QObject *parent = nullptr);
    ~MetricsAuth() override;

    void setToken(const QByteArray &token) { m_token = token; }
    void setUsers(const std::map<QString, QByteArray> &users);
    bool asksForCredentials() const { return !m_token.isEmpty() || !m_users.empty(); }
    bool hasUsers() const { return !m_users.empty(); }

    // Calls verdict with whether the Authorization header's value lets the request in,
    // at once or later on this object's thread.
    void check(const QByteArray &authorization, Verdict verdict);

    // Equal texts, compared in a time that tells nothing about where they differ.
    static bool sameSecret(const QByteArray &a, const QByteArray &b);

private:
    void checkBasic(const QByteArray &credentials, Verdict verdict);

    QByteArray m_token;
    std::map<QString, QByteArray> m_users;
    std::map<QByteArray, bool> m_known; // user + digest of password -> known right
    quint64 m_usersVersion = 0;
    int m_waitingChecks = 0;
    QThreadPool m_pool;
};
