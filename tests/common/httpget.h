/*
 * Sends a raw request over a new TCP socket and runs a local event loop until the peer closes, an
 * error comes or the limit ends, then splits what arrived at the first blank line into head and
 * body.
 */
#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

// One HTTP exchange over loopback, answered or not within the time limit; the event loop
// runs meanwhile, so servers of the test process keep answering.
struct HttpAnswer
{
    int status = 0; // 0: no answer
    QByteArray head;
    QByteArray body;
};

inline HttpAnswer HttpExchange(quint16 port, const QByteArray &request, int limitMs = 10000,
                               const QHostAddress &host = QHostAddress::LocalHost)
{
    QTcpSocket socket;
    QByteArray received;
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(request); });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    // A server that keeps the connection open holds the call for the whole limit; what came by
    // then is still parsed.
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    socket.connectToHost(host, port);
    loop.exec();
    received += socket.readAll();
    HttpAnswer answer;
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0)
        return answer;
    answer.head = received.left(end);
    answer.body = received.mid(end + 4);
    // "HTTP/1.1 404 Not Found" splits at the spaces, and its second piece gives 404.
    const QList<QByteArray> statusLine = answer.head.left(answer.head.indexOf("\r\n")).split(' ');
    if (statusLine.size() >= 2)
        answer.status = statusLine[1].toInt();
    return answer;
}

inline HttpAnswer HttpGet(quint16 port, const QByteArray &path, const QByteArray &headers = {},
                          const QHostAddress &host = QHostAddress::LocalHost)
{
    // Each line in headers must bring its own \r\n, because the last one here makes the blank line
    // that ends the head.
    return HttpExchange(port, "GET " + path + " HTTP/1.1\r\nHost: localhost\r\n" + headers + "\r\n",
                        10000, host);
}
