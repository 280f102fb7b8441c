// SPDX-License-Identifier: GPL-3.0-or-later
#include "tcplinger.h"

#include <sys/socket.h>

#include <QTcpSocket>
#include <QTimer>

namespace {

// Long enough for a client on the network to read a short answer.
constexpr int LingerMs = 2000;

}  // namespace

void CloseAfterSending(QTcpSocket& socket) {
    const auto endSending = [&socket] {
        if (socket.bytesToWrite() > 0 || socket.state() != QAbstractSocket::ConnectedState) return;
        ::shutdown(static_cast<int>(socket.socketDescriptor()), SHUT_WR);
    };
    QObject::connect(&socket, &QTcpSocket::bytesWritten, &socket, endSending);
    socket.flush();
    endSending();
    QTimer::singleShot(LingerMs, &socket, [&socket] { socket.abort(); });
}
