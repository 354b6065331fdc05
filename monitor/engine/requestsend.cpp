#include "engine/requestsend.h"

#include "engine/requestencoding.h"
#include "platform/tcpclient.h"

void SendRequest(TcpClient &client, const RequestSends &sends)
{
    if (sends.whole) {
        client.SendData(sends.text);
        return;
    }
    // The character sends go out in one write: the server sees the same bytes, and none
    // of them is left queued when its answer makes the caller close the connection.
    QByteArray joined;
    for (const QByteArray &bytes : sends.bytes)
        joined += bytes;
    if (!joined.isEmpty())
        client.SendData(joined);
}
