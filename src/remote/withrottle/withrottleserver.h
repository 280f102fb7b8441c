// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "withrottlesettings.h"

class AvahiPublisher;
class CRemoteDesk;
class QTcpServer;
class WiThrottleConnection;
class WiThrottleSession;

// The WiThrottle-compatible server: accepts phones on a TCP port, gives each a session over
// the remote session core, announces itself by mDNS, watches heartbeats, and keeps the locos of
// a phone whose connection dropped for a minute, so the same device gets them back.
//
// A connection becomes a phone when it names itself (N or HU); until then it waits, at most
// WiThrottleSession::NameWithinMs. A phone that goes without Q (closed, reset, silent past
// twice its heartbeat or a minute without one, closed for misbehaving) is dropped: the locos
// nobody else drove since it did stop at once, and a phone with a device id gets them back,
// stopped, when it returns within ResumeMs.
//
// Bounds: at most MaxPhones phones (one more is told and closed when it names itself), at most
// MaxWaiting connections not yet named (a new one closes the oldest of them, so silent
// connections never lock a phone out), lines of at most 4 KiB (a longer one closes its
// connection), and at most MaxBacklog bytes waiting for a phone that does not read (beyond
// that it is closed): no phone can block the desk or grow its memory.
class WiThrottleServer : public QObject {
    Q_OBJECT

public:
    static constexpr int MaxPhones = 16;
    static constexpr int MaxWaiting = 16;
    static constexpr qint64 MaxBacklog = 64 * 1024;
    static constexpr int ResumeMs = 60 * 1000;
    static constexpr int TickMs = 100;
    static constexpr const char* ServiceType = "_withrottle._tcp";

    WiThrottleServer(CRemoteDesk& desk, WiThrottleSettings settings, QObject* parent = nullptr);
    ~WiThrottleServer() override;

    // Listens on every address at the settings' port and announces the service. False, with
    // a message naming the port and the reason, when the port cannot be bound.
    bool Start(QString* problem);
    // Closes every connection; the phones' locos run on in their panels.
    void Stop();
    bool Listening() const;
    // The port listened on (the settings' port, or the one chosen for port 0).
    quint16 Port() const;

    // Connections that have named themselves.
    int PhoneCount() const;
    // The browser server's port for the phones' greeting, 0 while it is off; asked at each
    // connection.
    void SetWebPort(std::function<int()> webPort) { webPort_ = std::move(webPort); }
    // The panels the phones' locos are in, bit i for panel i; parked locos count too.
    unsigned PanelsDriven() const;
    // How the desk shows it: "kein Handy", "2 Handys: Regler 1, 3".
    static QString Summary(int phones, unsigned panels);
    // The name announced by mDNS now; empty while not announced.
    QString AnnouncedName() const;

signals:
    // The number of phones or the panels they drive may have changed.
    void PhonesChanged();

private:
    void OnNewConnection();
    void OnTick();
    void Close(WiThrottleConnection* connection);
    // Called after a connection's lines were handled: a connection that just named itself
    // takes a phone's place if one is free, and a device id just named may take over the locos
    // of a dropped connection of the same device.
    void OnLinesHandled(WiThrottleConnection* connection);
    void OnDeviceNamed(WiThrottleConnection* connection);
    // The connection names the device of a phone still connected: the phone is back on a new
    // connection before its old one is seen to be gone, and takes its place.
    bool ReplacesAPhone(const WiThrottleConnection& connection) const;
    // Makes room for one more unnamed connection by closing the oldest waiting one.
    void MakeRoomToWait();
    int WebPort() const { return webPort_ ? webPort_() : 0; }
    int64_t Now() const { return clock_.elapsed(); }

    struct Parked {
        std::unique_ptr<WiThrottleSession> session;
        int64_t until;
    };

    CRemoteDesk& desk_;
    WiThrottleSettings settings_;
    QTcpServer* server_;
    QTimer tick_;
    QElapsedTimer clock_;
    std::unique_ptr<AvahiPublisher> publisher_;
    std::vector<WiThrottleConnection*> connections_;
    std::vector<Parked> parked_;
    std::function<int()> webPort_;
    unsigned lastPanels_ = 0;
    int lastPhones_ = 0;

    friend class WiThrottleConnection;
};
