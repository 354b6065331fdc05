/*
 * Decides whether an Authorization header may pass, by bearer token or by user and password. check
 * answers at once where it can; an unknown password goes through checkBasic to a worker thread for
 * the slow bcrypt comparison, and the verdict then comes later from the event loop. The worker
 * uses only copies, so the users, the cache and the counter stay with the object's own thread and
 * need no lock.
 */
#include "service/metricsauth.h"

#include "service/metricswebconfig.h"

#include <QCryptographicHash>
#include <QMetaObject>

namespace {

// Remembered right passwords; a full cache is emptied rather than grown.
constexpr size_t MaxKnown = 64;
// Checks waiting for the worker: beyond them a guess is refused unchecked, so a flood of
// guesses neither grows a queue nor delays a remembered password.
constexpr int MaxWaitingChecks = 8;

} // namespace

MetricsAuth::MetricsAuth(QObject *parent)
    : QObject(parent)
{
    // One thread keeps bcrypt to one core, however many passwords come in.
    m_pool.setMaxThreadCount(1);
}

MetricsAuth::~MetricsAuth()
{
    // A running check still posts its result to this object, so it must finish before the object
    // goes. Results posted but not yet delivered are dropped with it, and their verdicts are not
    // called.
    m_pool.waitForDone();
}

void MetricsAuth::setUsers(const std::map<QString, QByteArray> &users)
{
    m_users = users;
    m_known.clear();
    // Marks checks already under way as outdated: one begun at version 3 and finished at version 4
    // is refused and not remembered, even if its password matched the old hash.
    ++m_usersVersion;
}

void MetricsAuth::check(const QByteArray &authorization, Verdict verdict)
{
    if (!asksForCredentials()) {
        verdict(true);
        return;
    }
    // The scheme's name is case-insensitive ("bearer" is "Bearer"); the secret is not.
    const qsizetype space = authorization.indexOf(' ');
    const QByteArray scheme = authorization.left(space).toLower();
    // A header without a space gives an empty secret, which neither scheme accepts.
    const QByteArray secret = space < 0 ? QByteArray() : authorization.mid(space + 1).trimmed();
    if (scheme == "bearer" && !m_token.isEmpty()) {
        verdict(sameSecret(secret, m_token));
        return;
    }
    if (scheme == "basic" && !m_users.empty()) {
        checkBasic(QByteArray::fromBase64(secret), std::move(verdict));
        return;
    }
    verdict(false);
}

void MetricsAuth::checkBasic(const QByteArray &credentials, Verdict verdict)
{
    // The first colon ends the user name, so a password may itself contain colons.
    const qsizetype colon = credentials.indexOf(':');
    const auto user = m_users.find(QString::fromUtf8(credentials.left(colon)));
    if (colon < 0 || user == m_users.end()) {
        verdict(false);
        return;
    }
    const QByteArray password = credentials.mid(colon + 1);
    // The cache key holds the password's SHA-256 instead of the password, and the user name, so a
    // password remembered for one user doesn't let in another.
    const QByteArray known = credentials.left(colon) + '\0'
                             + QCryptographicHash::hash(password, QCryptographicHash::Sha256);
    if (m_known.count(known)) {
        verdict(true);
        return;
    }
    // Counts the running check too: with 8 unfinished, the next unknown password is refused, even
    // a right one. The cache lookup comes first so that remembered users still get in.
    if (m_waitingChecks >= MaxWaitingChecks) {
        verdict(false);
        return;
    }
    ++m_waitingChecks;
    const quint64 version = m_usersVersion;
    m_pool.start([this, password, hash = user->second, known, version, verdict] {
        const bool right = BcryptMatches(password, hash);
        QMetaObject::invokeMethod(
            this,
            [this, right, known, version, verdict] {
                --m_waitingChecks;
                if (right && version == m_usersVersion) {
                    if (m_known.size() >= MaxKnown)
                        m_known.clear();
                    m_known[known] = true;
                }
                verdict(right && version == m_usersVersion);
            },
            Qt::QueuedConnection);
    });
}

// Gathers the differences of all bytes instead of stopping at the first, so the time taken doesn't
// show how many leading bytes were right.
bool MetricsAuth::sameSecret(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}
