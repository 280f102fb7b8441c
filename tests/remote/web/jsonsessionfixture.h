// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>
#include <vector>

#include "jsonhub.h"
#include "jsonsession.h"
#include "finestationfixture.h"
#include "remotedeskfixture.h"

// A JSON client of a session: what it was sent, each message parsed.
struct RecordingJsonClient {
    explicit RecordingJsonClient(JsonHub& hub)
        : session(hub, [this](const QByteArray& message) {
              sent.push_back(message);
              got.push_back(QJsonDocument::fromJson(message).object());
          }) {}

    // Sends one message and returns what came back meanwhile, replies and pushes alike.
    std::vector<QJsonObject> Ask(const char* text) {
        got.clear();
        open = session.Handle(QByteArray(text));
        return got;
    }
    std::vector<QJsonObject> TakeGot() { return std::exchange(got, {}); }

    std::vector<QByteArray> sent;  // everything, raw, for the schema check
    std::vector<QJsonObject> got;
    bool open = true;
    JsonSession session;
};

// The session core's desk (see remotedeskfixture.h) with a JSON hub on it; loco 7 has a
// picture.
struct JsonWorld : RemoteDeskWorld {
    JsonWorld()
        : hub(*remote, *desk, *doc, "1.0", [](int address) { return address == 7; }) {}

    JsonHub hub;
};

inline QJsonObject Json(const char* text) { return QJsonDocument::fromJson(text).object(); }

// The code of an error message; 0 for any other message.
inline int ErrorCode(const QJsonObject& message) {
    return message["type"] == "error" ? message["data"].toObject()["code"].toInt() : 0;
}

// The same on a station with 126 speeds, F0..F28 and a power switch (finestationfixture.h).
struct FineJsonWorld : FineRemoteWorld {
    FineJsonWorld() : hub(*remote, *desk, *doc, "1.0") {}

    JsonHub hub;
};
