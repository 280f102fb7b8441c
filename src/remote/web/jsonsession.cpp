// SPDX-License-Identifier: GPL-3.0-or-later
#include "jsonsession.h"

#include "jsonhub.h"
#include "jsonreplies.h"
#include "remotedesk.h"
#include "remotespeed.h"

namespace {

using Kind = JsonRequest::Kind;
using Method = JsonRequest::Method;

// The code of a refusal the session core gave: a busy desk is told apart, so a client can
// try again; everything else is the desk's rules saying no.
int RefusalCode(const RemoteOutcome& outcome) {
    // A refusal whose text equals the desk's busy refusal becomes 503, so the client may try again
    // later; any other refusal text becomes 409.
    return outcome.Refusal == CRemoteDesk::BusyRefusal() ? JsonCode::Busy : JsonCode::Conflict;
}

}  // namespace

// The session attaches itself to the hub here and detaches in the destructor, so the hub holds it
// for exactly as long as the object lives.
JsonSession::JsonSession(JsonHub& hub, Sender send)
    : hub_(hub), send_(std::move(send)), client_(hub.Remote(), this) {
    hub_.Attach(this);
}

JsonSession::~JsonSession() { hub_.Detach(this); }

// Runs one message through a short-lived session and returns its first reply, or an empty array
// when nothing was sent; the session detaches when the function returns.
QByteArray JsonSession::AnswerOnce(JsonHub& hub, const QByteArray& text) {
    QByteArray answer;
    JsonSession session(hub, [&answer](const QByteArray& message) {
        // Only the first message is kept; any later ones this message causes are dropped.
        if (answer.isEmpty()) answer = message;
    });
    session.Handle(text);
    return answer;
}

void JsonSession::Greet() {
    Send(JsonReply::Hello(hub_.Version(), hub_.Railroad(), hub_.Busy(),
                          hub_.StationForGreeting()));
}

// Returns false only after a goodbye, so the caller knows to close; a refused message still
// returns true and the connection stays open.
bool JsonSession::Handle(const QByteArray& text) {
    const JsonParse parsed = ParseJsonRequest(text, hub_.Station());
    if (const JsonError* error = std::get_if<JsonError>(&parsed)) {
        Send(JsonReply::Error(*error));
        return true;
    }
    const JsonRequest& request = std::get<JsonRequest>(parsed);
    switch (request.Type) {
        case Kind::Hello:
            Greet();
            break;
        case Kind::Ping:
            Send(JsonReply::Pong(request.Id));
            break;
        case Kind::Goodbye:
            Send(JsonReply::Goodbye(request.Id));
            return false;
        case Kind::Roster:
            Send(JsonReply::Roster(hub_.Roster(), request.Id));
            break;
        case Kind::Power:
            HandlePower(request);
            break;
        case Kind::Panel:
            HandlePanel(request);
            break;
        case Kind::Throttle:
            HandleThrottle(request);
            break;
        case Kind::StopAll:
            HandleStopAll(request);
            break;
    }
    return true;
}

// A panel accepts get, post, put and list. A get without a panel (-1) or any list answers with all
// panels; a get naming one answers with that panel alone.
void JsonSession::HandlePanel(const JsonRequest& request) {
    const bool change = request.Verb == Method::Post || request.Verb == Method::Put;
    if (!change) {
        if (request.Panel < 0 || request.Verb == Method::List) {
            Send(JsonReply::PanelList(hub_.Panels(), request.Id));
        } else {
            Send(JsonReply::Panel(hub_.Panel(request.Panel), request.Id));
        }
        return;
    }
    // The loco is picked into the panel first, so a refusal stops the message before anything is
    // driven.
    if (request.Address) {
        const RemoteOutcome picked = client_.AcquireInto(request.Panel, *request.Address);
        if (!picked.Done()) return SendRefusal(picked, request.Id);
    }
    if (request.Step || request.EmergencyStop || request.Forward || request.Light ||
        !request.Functions.empty()) {
        // The address is read after any pick, so a loco picked by this message is driven by it
        // too. Address 0 means an empty panel; index 1 is reported as "Regler 2", matching the
        // 1-based numbering in messages.
        const int address = hub_.Panel(request.Panel).Address;
        if (address == 0) {
            Send(JsonReply::Error(JsonCode::NotFound,
                                  QString("Regler %1 fährt keine Lok.").arg(request.Panel + 1),
                                  request.Id));
            return;
        }
        // Driving a panel's loco holds it, as a phone does: the desk's rules for held locos
        // apply, and the client hears of it as long as it is connected.
        RemoteOutcome outcome = client_.Acquire(address);
        if (outcome.Done()) outcome = Drive(address, request);
        if (!outcome.Done()) return SendRefusal(outcome, request.Id);
    }
    Send(JsonReply::Panel(hub_.Panel(request.Panel), request.Id));
}

void JsonSession::HandleThrottle(const JsonRequest& request) {
    const std::optional<int> wanted = WantedAddress(request);
    // WantedAddress has already sent the 404 for an unknown roster name.
    if (!wanted && !request.RosterName.isEmpty()) return;  // refused already
    const auto named = throttles_.find(request.Name);
    // The limit applies only when a new name would acquire a loco; names already held can still be
    // driven or switched.
    if (wanted && named == throttles_.end() && throttles_.size() >= MaxThrottles) {
        Send(JsonReply::Error(
            JsonCode::Conflict,
            QString("Schon %1 Regler auf dieser Verbindung: erst einen freigeben (\"release\").")
                .arg(MaxThrottles),
            request.Id));
        return;
    }
    // A loco is acquired when the name is new or holds a different loco. On a switch, the old loco
    // is released only if no other name on this connection still holds it.
    if (wanted && (named == throttles_.end() || named->second != *wanted)) {
        RemoteLoco loco;
        const RemoteOutcome acquired = client_.Acquire(*wanted, &loco);
        if (!acquired.Done()) return SendRefusal(acquired, request.Id);
        if (named != throttles_.end()) {
            const int before = named->second;
            named->second = loco.Address;
            ReleaseIfUnnamed(before);
        } else {
            throttles_[request.Name] = loco.Address;
        }
    } else if (named == throttles_.end()) {
        Send(JsonReply::Error(JsonCode::NotFound,
                              "Regler \"" + request.Name + "\" hält keine Lok: zuerst \"address\".",
                              request.Id));
        return;
    }
    // The name is present by now, so operator[] does not add an entry.
    const int address = throttles_[request.Name];

    if (request.Release) {
        // The name is erased before ReleaseIfUnnamed, so the release depends only on the names
        // left.
        throttles_.erase(request.Name);
        ReleaseIfUnnamed(address);
        Send(JsonReply::ThrottleReleased(request.Name, address, request.Id));
        return;
    }
    const RemoteOutcome outcome = Drive(address, request);
    if (!outcome.Done()) return SendRefusal(outcome, request.Id);
    SendThrottle(request.Name, address, request.Id);
}

std::optional<int> JsonSession::WantedAddress(const JsonRequest& request) {
    // An address wins over a roster name; with neither, the result is empty and the throttle must
    // already hold a loco.
    if (request.Address || request.RosterName.isEmpty()) return request.Address;
    const std::optional<int> listed = hub_.Remote().AddressNamed(request.RosterName.toStdString());
    if (!listed) {
        Send(JsonReply::Error(JsonCode::NotFound,
                              "Keine Lok \"" + request.RosterName.left(64) + "\" in der Lokliste.",
                              request.Id));
    }
    return listed;
}

void JsonSession::HandleStopAll(const JsonRequest& request) {
    int occupied = 0;
    // The reply counts panels that hold a loco before the stop, e.g. 3 of 8 occupied panels
    // reports 3.
    for (const WebPanelState& panel : hub_.Panels()) occupied += panel.Address != 0 ? 1 : 0;
    const RemoteOutcome outcome = hub_.Remote().StopAll();
    if (!outcome.Done()) return SendRefusal(outcome, request.Id);
    Send(JsonReply::StopAll(occupied, request.Id));
}

void JsonSession::HandlePower(const JsonRequest& request) {
    if (request.PowerState) {
        const RemoteOutcome outcome =
            hub_.Remote().SetTrackPower(*request.PowerState == JsonPower::On);
        if (!outcome.Done()) return SendRefusal(outcome, request.Id);
    }
    // The state the station last reported: a switch shows once the station says it is done,
    // and every client then hears it.
    Send(JsonReply::Power(hub_.PowerState(), request.Id, request.Verb == Method::List));
}

// Steps run in a fixed order, and each runs only while the previous one succeeded; the first
// refusal ends the chain and is returned. An absent Speed or Step is neither equal to nor greater
// than 0, so it is skipped.
RemoteOutcome JsonSession::Drive(int address, const JsonRequest& request) {
    RemoteOutcome outcome;
    // The stop first: it must not wait for the rest, and while a dialog holds the desk it is
    // the one change that may still go out.
    if (request.EmergencyStop) {
        outcome = StopHeldLoco(address, true);
    } else if (request.Speed == 0.0 || request.Step == 0) {
        outcome = StopHeldLoco(address, false);
    }
    if (outcome.Done() && request.Forward) outcome = client_.SetForward(address, *request.Forward);
    if (outcome.Done() && request.Light) outcome = client_.SetLight(address, *request.Light);
    for (const auto& [function, on] : request.Functions) {
        if (outcome.Done()) outcome = client_.SetFunction(address, function, on);
    }
    if (outcome.Done() && request.Speed > 0.0) {
        const int top = hub_.Remote().TopSpeed();
        // The fraction is converted to the station's speed range using its top speed, e.g. 0.5 of
        // a top speed of 14.
        outcome = client_.SetSpeed(address, RemoteSpeed::SpeedOfFraction(*request.Speed, top));
    }
    if (outcome.Done() && request.Step > 0) outcome = client_.SetStep(address, *request.Step);
    return outcome;
}

RemoteOutcome JsonSession::StopHeldLoco(int address, bool emergency) {
    return emergency ? client_.EmergencyStop(address) : client_.Idle(address);
}

void JsonSession::SendThrottle(const QString& name, int address, const QJsonValue& id) {
    const std::optional<RemoteLoco> loco = client_.Loco(address);
    // If the client no longer holds the loco, nothing is sent.
    if (!loco) return;
    const CRemoteDesk& remote = hub_.Remote();
    Send(JsonReply::Throttle({name, loco->Address, loco->Panel, loco->Step, loco->Forward,
                              loco->Light, loco->Speed(remote.TopSpeed()), remote.TopSpeed(),
                              loco->Functions,
                              remote.HighestFunction()},
                             id));
}

void JsonSession::SendRefusal(const RemoteOutcome& outcome, const QJsonValue& id) {
    Send(JsonReply::Error(RefusalCode(outcome), QString::fromStdString(outcome.Refusal), id));
}

// Several names of one connection may hold the same address, so this can return more than one.
std::vector<QString> JsonSession::NamesOf(int address) const {
    std::vector<QString> names;
    for (const auto& [name, held] : throttles_) {
        if (held == address) names.push_back(name);
    }
    return names;
}

void JsonSession::ReleaseIfUnnamed(int address) {
    if (NamesOf(address).empty()) client_.Release(address);
}

void JsonSession::LocoChanged(const RemoteLoco& loco) {
    // Every name holding the loco hears the change; the id is undefined, so the reply leaves it
    // out.
    for (const QString& name : NamesOf(loco.Address)) {
        SendThrottle(name, loco.Address, QJsonValue::Undefined);
    }
}

void JsonSession::LocoLost(int address) {
    for (const QString& name : NamesOf(address)) {
        // Each name for the lost loco is dropped and the client is told with a release message
        // carrying no id; the client is not asked to release the loco.
        throttles_.erase(name);
        Send(JsonReply::ThrottleReleased(name, address, QJsonValue::Undefined));
    }
}
