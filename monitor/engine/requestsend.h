#pragma once

struct RequestSends;
class TcpClient;

// Puts an encoded request on an open connection in one send: the whole text, or the
// bytes of its character codes one after the other. Nothing is sent when the
// connection is not open.
void SendRequest(TcpClient &client, const RequestSends &sends);
