// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class CMainFrame;
class CMovenaDoc;
class CRemoteDesk;
class CThrottleDesk;
class JsonHub;
class MessageSink;
class Profile;
class WebPictures;
class WebThrottleServer;

// Browsers as throttles on the desk: "Ansicht" → "Browser-Regler..." opens the dialog that
// switches the web server on and off and hands out its address; section Web of the profile
// keeps the switch, the port and the token.
class CBrowserThrottles : public QObject {
    Q_OBJECT
public:
    CBrowserThrottles(CRemoteDesk& remote, CThrottleDesk& desk, const CMovenaDoc& doc,
                      Profile& profile, const std::string& imagesFolder, MessageSink& messages,
                      CMainFrame& frame);
    ~CBrowserThrottles() override;

    // Starts the server when the profile has it switched on.
    void StartIfEnabled();
    void OpenDialog();
    // On or off, kept in the profile; whether it runs now.
    bool Switch(bool on);
    void NewToken();
    // Lets clients in without the token, or requires it again; kept in the profile.
    bool RequiresToken() const;
    void SetWithoutToken(bool without);
    // "http://<this machine>:<port>/?token=…"; empty while the server is off.
    QString Address() const;
    WebThrottleServer* Server() const { return server_.get(); }

private:
    bool Start();

    Profile& profile_;
    MessageSink& messages_;
    CMainFrame& frame_;
    std::unique_ptr<WebPictures> pictures_;
    std::unique_ptr<JsonHub> hub_;
    std::unique_ptr<WebThrottleServer> server_;
};

// The address a phone on the same network opens: this machine's first IPv4 address that is
// not the loopback one, else the loopback address.
QString BrowserLink(quint16 port, const QString& token);
