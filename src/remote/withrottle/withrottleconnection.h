// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>

#include "inputcoalescer.h"
#include "withrottlelinereader.h"

class QTcpSocket;
class WiThrottleServer;
class WiThrottleSession;

// One phone's TCP connection: bytes to lines for its session, the session's lines to the
// socket. Lines are read a piece at a time and wait in a coalescer, where a newer speed of a
// loco replaces the one not yet carried out; each turn of the event loop carries out what
// waits for a short budget of time, so a flood never holds up the desk's own inputs. It never
// waits on the socket; what the phone does not read piles up only to the server's backlog
// bound, then the connection is closed.
class WiThrottleConnection : public QObject {
    Q_OBJECT

public:
    WiThrottleConnection(WiThrottleServer& server, QTcpSocket* socket);
    ~WiThrottleConnection() override;

    WiThrottleSession& Session() { return *session_; }
    const WiThrottleSession& Session() const { return *session_; }
    // Hands the session on (to be parked); the connection is closed after.
    std::unique_ptr<WiThrottleSession> TakeSession();
    // Closes at the next turn of the event loop, never from inside the desk's own work.
    void CloseLater();
    // Writes the line, hands it to the system at once, and closes: a refusal.
    void CloseWith(const std::string& line);
    bool Closing() const { return closing_; }
    // Named, and given one of the phones' places.
    bool Admitted() const { return admitted_; }
    void SetAdmitted() { admitted_ = true; }
    // The device id taken over already (so a second HU line does not take over again).
    bool DeviceHandled() const { return deviceHandled_; }
    void SetDeviceHandled() { deviceHandled_ = true; }

private:
    void OnReadyRead();
    void OnDisconnected();
    // Reads at most `most` bytes and queues the lines they finish.
    void ReadLines(qint64 most);
    void CarryOut(std::chrono::microseconds budget);
    void QueueTurn();
    // Bytes written to the phone that it has not taken yet, in the socket and in the system.
    qint64 Unsent() const;
    void Write(const std::string& line);

    WiThrottleServer& server_;
    QTcpSocket* socket_;
    WiThrottleLineReader reader_;
    InputCoalescer waiting_;
    std::unique_ptr<WiThrottleSession> session_;
    bool closing_ = false;
    bool deviceHandled_ = false;
    bool admitted_ = false;
    QTimer nextTurn_;
};
