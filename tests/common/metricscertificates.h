/*
 * Builds a throwaway certificate authority by running openssl one command at a time. The CA has to
 * come first, since its key signs each later certificate. Those share one helper and differ only
 * in name and in the clock they are signed under. A failed command leaves its text in the shared
 * error member, which make() hands back. The files vanish with the object's temporary folder, so
 * keep the object alive while they are in use.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

// Certificates made for a test by the openssl command: a CA, a server certificate for
// 127.0.0.1 and localhost signed by it, a client certificate signed by it, and a server
// certificate that expired in 2020 (made under faketime). Each file is name.crt/name.key
// in the folder.
class MetricsCertificates
{
public:
    // Empty text when made, else what failed.
    QString make()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
            return QStringLiteral("openssl is not installed");
        const QString subject = QStringLiteral("/CN=qorvinmon test CA");
        // With -nodes the key is stored unencrypted, so openssl does not ask for a passphrase.
        if (!run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", subject,
                  "-keyout", path("ca.key"), "-out", path("ca.crt")}))
            return m_error;
        for (const char *name : {"server", "client"})
            if (!signedBy(QString::fromLatin1(name), {}))
                return m_error;
        if (!signedBy(QStringLiteral("expired"), QStringLiteral("2020-01-01 00:00:00")))
            return m_error;
        return {};
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString path(const char *name) const { return path(QString::fromLatin1(name)); }

private:
    bool signedBy(const QString &name, const QString &fakeTime)
    {
        QFile extensions(path(name + QStringLiteral(".ext")));
        if (!extensions.open(QIODevice::WriteOnly))
            return false;
        extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                         "extendedKeyUsage=serverAuth,clientAuth\n");
        // Closing flushes the buffered text, which openssl, a separate process, reads through
        // -extfile.
        extensions.close();
        // A request carries no validity dates, so only the signing runs under the fake time:
        // 2020-01-01 with -days 1 ends on 2020-01-02.
        return run({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + name, "-keyout",
                    path(name + ".key"), "-out", path(name + ".csr")})
               && run({"x509", "-req", "-in", path(name + ".csr"), "-CA", path("ca.crt"), "-CAkey",
                       path("ca.key"), "-CAcreateserial", "-days", "1", "-extfile",
                       path(name + ".ext"), "-out", path(name + ".crt")},
                      fakeTime);
    }

    bool run(const QStringList &arguments, const QString &fakeTime = {})
    {
        QProcess openssl;
        if (fakeTime.isEmpty())
            openssl.start(QStringLiteral("openssl"), arguments);
        else
            openssl.start(QStringLiteral("faketime"),
                          QStringList{fakeTime, QStringLiteral("openssl")} + arguments);
        // Blocks for up to 60 seconds per command; a timeout counts as a failure, like a nonzero
        // exit code.
        if (openssl.waitForFinished(60000) && openssl.exitCode() == 0)
            return true;
        m_error = QStringLiteral("openssl %1: %2")
                      .arg(arguments.join(u' '), QString::fromUtf8(openssl.readAllStandardError()));
        return false;
    }

    QTemporaryDir m_dir;
    QString m_error;
};
