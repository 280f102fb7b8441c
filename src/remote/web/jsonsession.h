// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <cstddef>
#include <map>
#include <optional>

#include "jsonrequest.h"
#include "remoteclient.h"
#include "remoteobserver.h"

class JsonHub;

// One JSON client (a browser tab, a script): its messages in, the answers and pushes out. It
// drives the desk as a remote throttle of the session core, so the desk's own rules decide;
// it only translates. Socket-free: what it sends goes to the sender it was given.
//
// Throttles are named by the client and stand for a held loco; panels are the desk's and are
// driven by holding the panel's loco. Every answer carries the id of its message.
class JsonSession : private RemoteObserver {
public:
    using Sender = std::function<void(const QByteArray& message)>;
    // Names a client may hold at once: each stays until released, so a client that makes up a
    // new name for every message cannot grow the session without end.
    static constexpr std::size_t MaxThrottles = 8;

    // The answer to one message without a connection (a plain HTTP request): the first
    // message the session sends for it. Meant for messages that only read.
    static QByteArray AnswerOnce(JsonHub& hub, const QByteArray& text);

    JsonSession(JsonHub& hub, Sender send);
    ~JsonSession() override;
    JsonSession(const JsonSession&) = delete;
    JsonSession& operator=(const JsonSession&) = delete;

    // The greeting a client gets on connecting.
    void Greet();
    // One text message of the client. False when it said goodbye: the connection ends.
    bool Handle(const QByteArray& text);
    void Send(const QByteArray& message) { send_(message); }
    // The client fell silent: every loco it holds stops at once, direction and light kept.
    void Dropped() { client_.Dropped(); }

private:
    void LocoChanged(const RemoteLoco& loco) override;
    void LocoLost(int address) override;

    void HandlePanel(const JsonRequest& request);
    void HandleThrottle(const JsonRequest& request);
    void HandleStopAll(const JsonRequest& request);
    void HandlePower(const JsonRequest& request);
    // Drives the held loco with what the request asks; the first refusal ends it. A stop goes
    // first.
    RemoteOutcome Drive(int address, const JsonRequest& request);
    // The one way this session stops a loco it holds (a speed or step of 0, the emergency stop,
    // the page's stop of its panel). Whether a stop goes out while a dialog holds the desk is
    // the session core's rule; this only asks it.
    RemoteOutcome StopHeldLoco(int address, bool emergency);
    // The address a throttle message asks for: "address", or the roster entry it names.
    std::optional<int> WantedAddress(const JsonRequest& request);
    void SendThrottle(const QString& name, int address, const QJsonValue& id);
    void SendRefusal(const RemoteOutcome& outcome, const QJsonValue& id);
    // The names of this client's throttles that hold the loco.
    std::vector<QString> NamesOf(int address) const;
    // Lets go of a loco once no name of this client holds it any more.
    void ReleaseIfUnnamed(int address);

    JsonHub& hub_;
    Sender send_;
    RemoteClient client_;
    // Throttle name to the address it holds.
    std::map<QString, int> throttles_;
};
