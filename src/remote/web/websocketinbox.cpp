// SPDX-License-Identifier: GPL-3.0-or-later
#include "websocketinbox.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

#include "jsonrequest.h"
#include "remotespeed.h"

namespace {
using Effect = InputCoalescer::Effect;
using Kind = JsonRequest::Kind;
using Method = JsonRequest::Method;

// All of one client's messages are one loco for the coalescer (see JsonInputOf).
const std::string ClientLoco = "client";
const std::string PanelPrefix = "panel:";
const std::string ThrottlePrefix = "throttle:";

// The step a speed-only message asks for; none when it asks for more than a speed.
std::optional<int> SpeedOnly(const JsonRequest& request) {
    if (request.Verb != Method::Post && request.Verb != Method::Put) return std::nullopt;
    if (request.Address || !request.RosterName.isEmpty() || request.Forward || request.Light ||
        request.Release || !request.Functions.empty()) {
        return std::nullopt;
    }
    if (request.EmergencyStop) return 0;
    if (request.Step) return *request.Step;
    if (request.Speed) return RemoteSpeed::StepOfFraction(*request.Speed);
    return std::nullopt;
}
}  // namespace

InputCoalescer::Input JsonInputOf(const QByteArray& text) {
    InputCoalescer::Input input;
    input.loco = ClientLoco;
    input.text = text.toStdString();
    // Read as for a station that carries every function, so a message that switches one is
    // never taken for a speed alone and merged away; the session reads it for the station.
    const JsonParse parsed = ParseJsonRequest(text, {JsonRequest::HighestFunction, true});
    const JsonRequest* request = std::get_if<JsonRequest>(&parsed);
    if (request == nullptr) return input;
    switch (request->Type) {
        case Kind::StopAll:
        case Kind::Goodbye:
            input.effect = Effect::Barrier;
            return input;
        case Kind::Panel:
            input.throttle = PanelPrefix + std::to_string(request->Panel);
            break;
        case Kind::Throttle:
            input.throttle = ThrottlePrefix + request->Name.toStdString();
            if (request->Release) input.effect = Effect::Stop;
            break;
        default:
            return input;
    }
    if (const std::optional<int> step = SpeedOnly(*request)) {
        input.effect = *step > 0 ? Effect::Speed : Effect::Stop;
    }
    return input;
}

QByteArray JsonStateQuery(const std::string& throttle, const QByteArray& replaced) {
    QJsonObject query;
    QJsonObject data;
    if (throttle.starts_with(PanelPrefix)) {
        query["type"] = "panel";
        data["panel"] = std::stoi(throttle.substr(PanelPrefix.size())) + JsonRequest::FirstPanel;
    } else {
        query["type"] = "throttle";
        data["name"] = QString::fromStdString(throttle.substr(ThrottlePrefix.size()));
    }
    query["method"] = "get";
    query["data"] = data;
    const QJsonValue id = QJsonDocument::fromJson(replaced).object().value("id");
    if (!id.isUndefined()) query["id"] = id;
    return QJsonDocument(query).toJson(QJsonDocument::Compact);
}

QString WebSocketInbox::OverwhelmedText() {
    return QStringLiteral("Zu viele Nachrichten auf einmal: das Pult kommt nicht nach.");
}

WebSocketInbox::WebSocketInbox(Handler handler,
                               std::function<void(const QString& reason)> overwhelmed,
                               QObject* parent)
    : QObject(parent), handler_(std::move(handler)), overwhelmed_(std::move(overwhelmed)) {
    // The next turn comes after everything else that waits, timers and input included: a
    // queued call would be taken in the same pass as the calls it queued.
    nextTurn_.setSingleShot(true);
    nextTurn_.setInterval(0);
    connect(&nextTurn_, &QTimer::timeout, this, &WebSocketInbox::Turn);
}

void WebSocketInbox::Put(const QByteArray& text) {
    if (gone_) return;
    waiting_.Put(JsonInputOf(text));
    if (waiting_.Size() + owed_.size() > MaxOwed) {
        // What it asked for is carried out, stops and all, before it is closed; the answers
        // to its replaced speeds are not written any more.
        owed_.clear();
        Work(std::chrono::microseconds::max());
        if (!gone_) {
            gone_ = true;
            overwhelmed_(OverwhelmedText());
        }
        return;
    }
    QueueTurn();
}

void WebSocketInbox::Finish() { Work(std::chrono::microseconds::max()); }

void WebSocketInbox::Turn() {
    Work(TurnBudget);
    if (!waiting_.Empty() || !owed_.empty()) QueueTurn();
}

void WebSocketInbox::Work(std::chrono::microseconds budget) {
    using Clock = std::chrono::steady_clock;
    const bool unlimited = budget == std::chrono::microseconds::max();
    const Clock::time_point end = unlimited ? Clock::time_point::max() : Clock::now() + budget;
    while (!gone_) {
        if (!owed_.empty()) {
            const Owed owed = std::move(owed_.front());
            owed_.pop_front();
            gone_ = !handler_(JsonStateQuery(owed.throttle, QByteArray::fromStdString(owed.replaced)));
        } else if (auto input = waiting_.Take()) {
            Handle(*input);
        } else {
            break;
        }
        if (!unlimited && Clock::now() >= end) break;
    }
}

void WebSocketInbox::Handle(InputCoalescer::Input& input) {
    gone_ = !handler_(QByteArray::fromStdString(input.text));
    // The replaced speeds are answered after the one that replaced them, with what it left.
    for (std::string& replaced : input.replaced) owed_.push_back({input.throttle, std::move(replaced)});
}

void WebSocketInbox::QueueTurn() {
    if (!gone_ && !nextTurn_.isActive()) nextTurn_.start();
}
