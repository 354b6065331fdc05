#include "engine/requestsend.h"

#include "engine/requestencoding.h"
#include "platform/tcpclient.h"

void SendRequest(TcpClient &client, const RequestSends &sends)
{
    if (sends.whole) {
        client.SendData(sends.text);
        return;
    }
    for (const QByteArray &bytes : sends.bytes)
        client.SendData(bytes);
}
