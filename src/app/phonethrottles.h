// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>
#include <memory>

class CMainFrame;
class CRemoteDesk;
class MessageSink;
class Profile;
class QLabel;
class WiThrottleServer;

// Phones as throttles on the desk: "Steuerung" → "Handy-Regler (WiThrottle)" switches the
// WiThrottle-compatible server on and off and keeps the switch in the profile; the corner of
// the menu bar shows how many phones are connected and which panels they drive.
class CPhoneThrottles : public QObject {
    Q_OBJECT

public:
    CPhoneThrottles(CRemoteDesk& remote, Profile& profile, MessageSink& messages,
                    CMainFrame& frame);
    ~CPhoneThrottles() override;

    // Starts the server when the profile has it switched on.
    void StartIfEnabled();
    // The menu command: on when it is off, off when it is on. The profile keeps the wish.
    void Toggle();
    // The check mark: the server listens.
    bool Checked() const;
    WiThrottleServer* Server() const { return server_.get(); }
    // The browser server's port for the phones' greeting, 0 while it is off.
    void SetWebPort(std::function<int()> webPort) { webPort_ = std::move(webPort); }

private:
    void Start();
    void ShowSummary();

    CRemoteDesk& remote_;
    Profile& profile_;
    MessageSink& messages_;
    CMainFrame& frame_;
    std::unique_ptr<WiThrottleServer> server_;
    QLabel* summary_;  // owned by the menu bar
    std::function<int()> webPort_;
};
