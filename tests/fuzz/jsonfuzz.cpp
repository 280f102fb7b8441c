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

// The session, the hub and the desk carry on from input to input, so states build up as a
// long-lived socket's would. What the fakes beneath recorded (bytes on the wire, status texts,
// slider moves, messages) and what the client heard is checked for one input only, then
// forgotten: kept, it would grow with every input while the program itself does not.
void ForgetRecordings(JsonWorld& world, RecordingJsonClient& client) {
    client.sent.clear();
    client.got.clear();
    world.serial.written.clear();
    world.serial.incoming.clear();
    world.status.texts.clear();
    world.status.slotCommands.clear();
    world.status.activity.clear();
    world.status.notices.clear();
    world.panels.sliderMoves.clear();
    world.panels.shownSelections.clear();
    world.panels.clearedSelections.clear();
    world.panels.redraws.clear();
    world.messages.shown.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static JsonWorld world;
    static RecordingJsonClient client(world.hub);
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const JsonParse parsed = ParseJsonRequest(text);
    ForgetRecordings(world, client);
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
