#pragma once

struct RequestSends;
class TcpClient;

// Puts an encoded request on an open connection: the whole text in one send, or one
// send per character code. A send that fails is skipped and the next one follows.
void SendRequest(TcpClient &client, const RequestSends &sends);
