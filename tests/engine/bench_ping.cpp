// Time per probe of the two probes the monitor runs for each server: the ICMP echo
// through PingHost to 127.0.0.1 and ::1 (beside fping doing the same work, when it is
// installed) and a TCP connect/send/receive round trip through TcpClient. Everything
// goes to the loopback addresses.

#include "engine/moduleping.h"
#include "icmpsockets.h"
#include "platform/tcpclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int Rounds = 1000;

void benchPingHost(const QString &address)
{
    if (!icmpSocketsAllowed(address.contains(u':') ? AF_INET6 : AF_INET)) {
        std::printf("PingHost: neither a datagram nor a raw ICMP socket is allowed here, "
                    "skipped\n");
        return;
    }
    int failed = 0;
    quint64 roundTrips = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Rounds; ++i) {
        EchoReply reply{};
        const std::optional<qint32> result = PingHost(address, reply);
        if (!result || *result < 0)
            ++failed;
        else
            roundTrips += reply.RoundTripTime;
    }
    const qint64 elapsed = timer.nsecsElapsed();
    std::printf("PingHost %s: %d echoes, %d failed, %.1f us per echo "
                "(RoundTripTime field total %llu ms)\n",
                address.toLatin1().constData(), Rounds, failed, double(elapsed) / Rounds / 1000.0,
                static_cast<unsigned long long>(roundTrips));
}

void benchFping()
{
    const QString fping = QStandardPaths::findExecutable(QStringLiteral("fping"));
    if (fping.isEmpty()) {
        std::printf("fping not installed\n");
        return;
    }
    // fping 5.1 loses every reply with a period of 0, so it runs at its shortest
    // working period, 1 ms per echo: its wall time per echo is bound by that pace.
    const QStringList arguments{QStringLiteral("-c"), QString::number(Rounds),
                                QStringLiteral("-p"), QStringLiteral("1"),
                                QStringLiteral("-i"), QStringLiteral("0"),
                                QStringLiteral("-q"), QStringLiteral("127.0.0.1")};
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(fping, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        std::printf("fping did not finish\n");
        return;
    }
    const qint64 elapsed = timer.nsecsElapsed();
    const QByteArray summary =
        (process.readAllStandardError() + process.readAllStandardOutput()).trimmed();
    std::printf("fping -c %d -p 1 -i 0 127.0.0.1: %.1f us per echo (wall, paced at 1 ms)\n"
                "  fping says: %s\n",
                Rounds, double(elapsed) / Rounds / 1000.0, summary.constData());
}

// Answers the first data of every connection with a short line.
class AnsweringServer final : public QObject
{
public:
    AnsweringServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write("+OK ready\r\n");
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
};

void benchTcpClient()
{
    AnsweringServer server;
    TcpClient client;
    QEventLoop loop;
    bool answered = false;
    QObject::connect(&client, &TcpClient::Connected, &client,
                     [&client] { client.SendData(QStringLiteral("PING\r\n")); });
    QObject::connect(&client, &TcpClient::DataArrival, &client, [&] {
        answered = !client.GetData().isEmpty();
        client.Close();
        loop.quit();
    });
    QObject::connect(&client, &TcpClient::Error, &client, [&] { loop.quit(); });
    QTimer guard; // a probe that hangs ends the wait instead of the benchmark
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);

    int failed = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Rounds; ++i) {
        answered = false;
        client.Close();
        client.Connect(QStringLiteral("127.0.0.1"), server.port());
        guard.start(5000);
        loop.exec();
        guard.stop();
        if (!answered)
            ++failed;
    }
    const qint64 elapsed = timer.nsecsElapsed();
    std::printf("TcpClient 127.0.0.1: %d connect/send/receive probes, %d failed, %.1f us per "
                "probe\n",
                Rounds, failed, double(elapsed) / Rounds / 1000.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchPingHost(QStringLiteral("127.0.0.1"));
    benchPingHost(QStringLiteral("::1"));
    benchFping();
    benchTcpClient();
    return 0;
}
