// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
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
// Bounds: at most MaxPhones connections (one more is told and closed), lines of at most 4 KiB
// (a longer one closes its connection), and at most MaxBacklog bytes waiting for a phone that
// does not read (beyond that it is closed): no phone can block the desk or grow its memory.
class WiThrottleServer : public QObject {
    Q_OBJECT

public:
    static constexpr int MaxPhones = 16;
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

    int PhoneCount() const;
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
    // Called after a connection's lines were handled: a device id just named may take over
    // the locos of a dropped connection of the same device.
    void OnDeviceNamed(WiThrottleConnection* connection);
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
    unsigned lastPanels_ = 0;
    int lastPhones_ = 0;

    friend class WiThrottleConnection;
};
