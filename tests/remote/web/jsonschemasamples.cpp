// SPDX-License-Identifier: GPL-3.0-or-later
// Prints a conversation with a JSON session, one message a line: "client <json>" for each
// message a client sends that the desk takes, "server <json>" for each message the desk
// sends (answers, pushes, refusals). check_json_schema.py holds them against the schema in
// docs/ and wants every kind of message the schema describes to occur.
#include <cstdio>

#include "jsonsessionfixture.h"

namespace {

// Messages the desk takes, covering every kind a client may send.
const char* const Accepted[] = {
    R"({"type":"hello"})",
    R"({"type":"ping","id":1})",
    R"({"type":"roster","id":"r"})",
    R"({"type":"roster","method":"list"})",
    R"({"type":"list","list":"roster","id":14})",
    R"({"list":"panel"})",
    R"({"type":"power","id":15})",
    R"({"type":"power","method":"list"})",
    R"({"type":"panel","method":"list","id":2})",
    R"({"type":"panel","data":{"panel":1},"id":3})",
    R"({"type":"panel","method":"post","data":{"panel":1,"step":5,"forward":false},"id":4})",
    R"({"type":"panel","method":"put","data":{"panel":2,"address":12},"id":5})",
    R"({"type":"panel","method":"post","data":{"panel":2,"light":false},"id":6})",
    R"({"type":"throttle","data":{"name":"t1","address":7},"id":7})",
    R"({"type":"throttle","data":{"name":"t1","speed":0.5,"F0":false},"id":8})",
    R"({"type":"throttle","data":{"name":"t2","address":3,"step":2},"id":9})",
    R"({"type":"throttle","data":{"name":"t1","release":null},"id":10})",
    R"({"type":"throttle","method":"delete","data":{"name":"t2"},"id":11})",
    R"({"type":"throttle","data":{"throttle":"T1","address":3,"isLongAddress":false},"id":16})",
    R"({"type":"throttle","data":{"throttle":"T1","speed":0.5,"forward":true,"F0":true}})",
    R"({"type":"throttle","data":{"throttle":"T1","speed":-1},"id":17})",
    R"({"type":"throttle","data":{"name":"T1","throttle":"T1","release":null}})",
    R"({"type":"throttle","data":{"throttle":"T2","rosterEntry":"E 44"}})",
    R"({"type":"panel","method":"post","data":{"panel":1,"stop":true},"id":18})",
    R"({"type":"stopAll","id":12})",
    R"({"type":"goodbye","id":13})",
};

// Messages the desk refuses, one for each code.
const char* const Refused[] = {
    "not json",
    R"({"type":"teleport","id":1})",
    R"({"type":"roster","method":"post","id":2})",
    R"({"type":"panel","method":"post","data":{"panel":3,"address":3},"id":3})",
    R"({"type":"panel","method":"post","data":{"panel":5,"step":3},"id":4})",
    R"({"type":"throttle","data":{"name":"t","speed":2},"id":5})",
    R"({"type":"throttle","data":{"throttle":"T2","speed":0.2,"F5":true},"id":6})",
    R"({"type":"power","method":"post","data":{"state":2},"id":7})",
};

// On a station with 126 speeds, functions up to F28 and a power switch.
const char* const AcceptedOnFineStation[] = {
    R"({"type":"hello"})",
    R"({"type":"panel","data":{"panel":1},"id":1})",
    R"({"type":"panel","method":"post","data":{"panel":1,"F2":true,"F0":false},"id":2})",
    R"({"type":"throttle","data":{"name":"t1","address":3,"speed":0.5,"F28":true},"id":3})",
    R"({"type":"power","method":"post","data":{"state":2},"id":4})",
    R"({"type":"power","data":{"state":4},"id":5})",
    R"({"type":"roster","id":6})",
};

void Print(const char* side, const QByteArray& message) {
    std::printf("%s %s\n", side, message.constData());
}

}  // namespace

int main() {
    JsonWorld world;
    RecordingJsonClient client(world.hub);
    RecordingJsonClient watcher(world.hub);
    client.session.Greet();
    for (const char* text : Accepted) {
        Print("client", text);
        client.session.Handle(QByteArray(text));
    }
    // A throttle that loses its loco at the desk, and a desk a dialog holds.
    client.session.Handle(R"({"type":"throttle","data":{"name":"t3","address":12}})");
    world.desk->SelectLoco(1, 7);
    world.sendEnabled = 0;
    world.hub.CatchUp();
    client.session.Handle(R"({"type":"panel","method":"post","data":{"panel":1,"step":2},"id":"busy"})");
    world.sendEnabled = 1;
    world.hub.CatchUp();
    for (const char* text : Refused) client.session.Handle(QByteArray(text));

    for (const QByteArray& message : client.sent) Print("server", message);
    for (const QByteArray& message : watcher.sent) Print("server", message);

    FineJsonWorld fine;
    RecordingJsonClient fineClient(fine.hub);
    for (const char* text : AcceptedOnFineStation) {
        Print("client", text);
        fineClient.session.Handle(QByteArray(text));
    }
    fine.StationSays(3, 21, 1, LocoState::LightFunction | 1u << 4);
    fine.desk->ApplyStationPower(TrackPower::On);
    for (const QByteArray& message : fineClient.sent) Print("server", message);
    return 0;
}
