// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QTcpSocket;

// Ends a connection the server is done with: sending ends once what was written is out, and the
// socket is aborted a little later (or closes when the client closes first). A socket closed at
// once with unread bytes in it resets the connection, and the reset can overtake the last answer
// at the client; the pause gives the client time to read it, while nothing more it sends is read.
void CloseAfterSending(QTcpSocket& socket);
