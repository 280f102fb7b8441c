// SPDX-License-Identifier: GPL-3.0-or-later
// JSON messages of a browser or a script: read and checked, then handled by a session on a
// desk with fakes beneath. Whatever comes in, every answer is one JSON object with a type, a
// refusal carries the message's id, and the desk stays within its ranges.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>

#include "fuzzentry.h"
#include "jsonrequest.h"
#include "jsonsessionfixture.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static JsonWorld world;
    static RecordingJsonClient client(world.hub);
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const JsonParse parsed = ParseJsonRequest(text);
    // What the client heard is checked for this input only, then forgotten: the session and
    // the desk carry on from input to input, the recording does not.
    client.sent.clear();
    client.got.clear();
    client.session.Handle(text);
    for (const QByteArray& message : client.sent) {
        // One message, or a list of them (the roster): each an object with a type.
        const QJsonDocument answer = QJsonDocument::fromJson(message);
        if (answer.isArray()) {
            for (const QJsonValue& entry : answer.array()) {
                Check(entry.isObject() && entry.toObject()["type"].isString());
            }
        } else {
            Check(answer.isObject() && answer.object()["type"].isString());
        }
    }
    if (const JsonError* error = std::get_if<JsonError>(&parsed)) {
        Check(client.sent.size() == 1);
        const QJsonObject answer = QJsonDocument::fromJson(client.sent[0]).object();
        Check(answer["type"] == "error");
        Check(answer.contains("id") == !error->Id.isUndefined());
    }
    for (const ThrottleSlot& slot : world.doc->Slots) Check(slot.SpeedStep <= 14);
    return 0;
}
