// SPDX-License-Identifier: GPL-3.0-or-later
#include "websocketinbox.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

#include "jsonreplies.h"
#include "jsonrequest.h"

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
    if (request.Address || request.Forward || request.Light || request.Release) {
        return std::nullopt;
    }
    if (request.Step) return *request.Step;
    if (request.Speed) return JsonReply::StepOfSpeed(*request.Speed);
    return std::nullopt;
}
}  // namespace

InputCoalescer::Input JsonInputOf(const QByteArray& text) {
    InputCoalescer::Input input;
    input.loco = ClientLoco;
    input.text = text.toStdString();
    const JsonParse parsed = ParseJsonRequest(text);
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

QByteArray JsonStateQuery(const InputCoalescer::Input& survivor, const QByteArray& replaced) {
    QJsonObject query;
    QJsonObject data;
    const std::string& throttle = survivor.throttle;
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

WebSocketInbox::WebSocketInbox(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {}

void WebSocketInbox::Put(const QString& text) {
    if (gone_) return;
    unread_.push_back(text.toUtf8());
    unreadBytes_ += unread_.back().size();
    // Faster than the desk takes: read now, and carry out what waits once too much does.
    while (unreadBytes_ > MaxUnreadBytes && !gone_) {
        Read(std::chrono::microseconds::max());
        if (waiting_.Size() > MaxWaiting) CarryOut(std::chrono::microseconds::max());
    }
    QueueTurn();
}

void WebSocketInbox::Finish() {
    while (!gone_ && (!unread_.empty() || !waiting_.Empty())) {
        Read(std::chrono::microseconds::max());
        CarryOut(std::chrono::microseconds::max());
    }
}

void WebSocketInbox::Turn() {
    turnQueued_ = false;
    if (gone_) return;
    Read(TurnBudget);
    CarryOut(TurnBudget);
    if (!gone_ && (!unread_.empty() || !waiting_.Empty())) QueueTurn();
}

void WebSocketInbox::Read(std::chrono::microseconds budget) {
    using Clock = std::chrono::steady_clock;
    const bool unlimited = budget == std::chrono::microseconds::max();
    const Clock::time_point end = unlimited ? Clock::time_point::max() : Clock::now() + budget;
    while (!unread_.empty() && waiting_.Size() <= MaxWaiting) {
        unreadBytes_ -= unread_.front().size();
        waiting_.Put(JsonInputOf(unread_.front()));
        unread_.pop_front();
        if (!unlimited && Clock::now() >= end) break;
    }
}

void WebSocketInbox::CarryOut(std::chrono::microseconds budget) {
    waiting_.CarryOut(budget, [this](InputCoalescer::Input& input) { return Handle(input); });
}

bool WebSocketInbox::Handle(InputCoalescer::Input& input) {
    if (gone_) return false;
    gone_ = !handler_(QByteArray::fromStdString(input.text));
    // The replaced speeds are answered after the one that replaced them, with what it left.
    for (const std::string& replaced : input.replaced) {
        if (gone_) break;
        gone_ = !handler_(JsonStateQuery(input, QByteArray::fromStdString(replaced)));
    }
    if (gone_) {
        unread_.clear();
        unreadBytes_ = 0;
    }
    return !gone_;
}

void WebSocketInbox::QueueTurn() {
    if (turnQueued_ || gone_) return;
    turnQueued_ = true;
    QMetaObject::invokeMethod(this, &WebSocketInbox::Turn, Qt::QueuedConnection);
}
