// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "desklistener.h"
#include "jsonreplies.h"
#include "jsonrequest.h"
#include "throttledesk.h"
#include "webpanelstate.h"

class CMovenaDoc;
class CRemoteDesk;
class JsonSession;

// What the JSON clients share: the session core they drive through, the desk's panels as they
// were last told, and the broadcast of every panel change to every client. It watches the desk
// through the same hook the session core uses, and only compares: refreshes that change
// nothing are not sent. Window-free and socket-free; the server delivers what it sends.
class JsonHub : private DeskListener {
public:
    using PictureCheck = std::function<bool(int address)>;

    JsonHub(CRemoteDesk& remote, CThrottleDesk& desk, const CMovenaDoc& doc, QString version,
            PictureCheck hasPicture = {});
    ~JsonHub() override;
    JsonHub(const JsonHub&) = delete;
    JsonHub& operator=(const JsonHub&) = delete;

    CRemoteDesk& Remote() { return remote_; }
    const QString& Version() const { return version_; }
    // The layout's name, as the greeting tells it; "Movena" until told otherwise.
    const QString& Railroad() const { return railroad_; }
    void SetRailroad(const QString& railroad);
    bool Busy() const;
    // What the station carries, for reading messages and for the greeting.
    JsonStation Station() const;
    WebStation StationForGreeting() const;
    // Track power as the station last reported it (JsonPower).
    int PowerState() const;
    WebPanelState Panel(int panel) const;
    std::vector<WebPanelState> Panels() const;
    std::vector<WebRosterLoco> Roster() const;

    // Sessions hear every broadcast from attaching until detaching.
    void Attach(JsonSession* session);
    void Detach(JsonSession* session);
    int SessionCount() const { return static_cast<int>(sessions_.size()); }

    // Compares the panels and the desk's busy state with what the clients were told and tells
    // them what changed. Runs on every report of the desk; the server also calls it now and
    // then, since a dialog that opens or closes sends no report of its own.
    void CatchUp();

private:
    void PanelChanged(int panel) override;
    void PowerChanged() override;
    void Broadcast(const QByteArray& message);

    CRemoteDesk& remote_;
    CThrottleDesk& desk_;
    const CMovenaDoc& doc_;
    QString version_;
    QString railroad_ = QStringLiteral("Movena");
    PictureCheck hasPicture_;
    std::vector<JsonSession*> sessions_;
    std::array<WebPanelState, CThrottleDesk::PanelCount> told_{};
    bool toldBusy_ = false;
};
