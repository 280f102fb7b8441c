// SPDX-License-Identifier: GPL-3.0-or-later
// Phones' lines: three phones on one desk, their bytes cut into lines as the server cuts them,
// with the clock moving and the desk's own keys in between. Nothing may crash or leak, no
// slot may leave its bounds, and no line sent to a phone may carry a line end of its own.
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "commandstationlink.h"
#include "deskfakes.h"
#include "fakeserialtransport.h"
#include "manualoneshottimers.h"
#include "manualtickclock.h"
#include "movenadoc.h"
#include "profile.h"
#include "recordingmessagesink.h"
#include "tempfolder.h"
#include "fuzzentry.h"
#include "remotedesk.h"
#include "throttledesk.h"
#include "withrottlelinereader.h"
#include "withrottlesession.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Separates the input's pieces; the byte after it says what the next piece is.
constexpr char PieceMark = '\0';
constexpr int Phones = 3;

struct Phone {
    WiThrottleLineReader reader;
    std::unique_ptr<WiThrottleSession> session;
};

// The roster every input starts from, written to a profile once for the whole run: nothing
// below writes the profile, so each input reads the same file into a document of its own.
Profile& Roster() {
    struct Written {
        Written() {
            WriteBytes(path,
                       "[LocDef_03]\nName=BR 218\n[LocDef_07]\nName=V 100\n"
                       "[LocDef_98]\nName=]\\[x}|{y\n[LastSelection]\nLoc1=3\nLoc2=255\n"
                       "Loc3=255\nLoc4=255\nLoc5=255\nLoc6=255\nLoc7=255\nLoc8=255\n");
        }
        TempFolder folder;
        std::string path = folder.File("Movena.ini");
    };
    static const Written file;
    static Profile profile(file.path);
    return profile;
}

// A desk as the tests build it (see deskworld.h), made afresh for every input so each input is
// judged from the same start; only the profile on disk is shared.
struct World {
    World() {
        serial.autoAnswer = '!';
        link.LinkOpen = 1;
        desk = std::make_unique<CThrottleDesk>(doc, link, sendEnabled, clock, timers, messages,
                                               status, panels, nullptr, nullptr);
        desk->ReadSettings(Roster());
        remote = std::make_unique<CRemoteDesk>(*desk, doc);
    }
    ~World() {
        for (Phone& phone : phones) phone.session.reset();
        remote.reset();
    }

    ManualTickClock clock;
    FakeSerialTransport serial{clock};
    CommandStationLink link{serial, clock};
    int sendEnabled = 1;
    ManualOneShotTimers timers;
    RecordingMessageSink messages;
    FakeDeskStatus status;
    FakeDeskPanels panels;
    CMovenaDoc doc{Roster()};
    std::unique_ptr<CThrottleDesk> desk;
    std::unique_ptr<CRemoteDesk> remote;
    Phone phones[Phones];
};

void CheckLine(const std::string& line) {
    Check(line.find('\n') == std::string::npos && line.find('\r') == std::string::npos);
}

void DeskAction(World& world, unsigned char action) {
    const int panel = action % 8;
    switch ((action / 8) % 6) {
        case 0: world.desk->ToggleLight(panel); break;
        case 1: world.desk->SetReverse(panel); break;
        case 2: world.desk->StopAll(); break;
        case 3: world.desk->SelectLoco(panel, action % 100); break;
        case 4: world.sendEnabled = world.sendEnabled == 0 ? 1 : 0; break;
        default: world.desk->ApplyControllerReading(panel, action & 1, (action >> 1) & 1, action); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World world;
    int64_t now = 0;
    for (Phone& phone : world.phones) {
        phone.session = std::make_unique<WiThrottleSession>(
            *world.remote, WiThrottleSession::Settings{"Movena", 2}, CheckLine, now);
        phone.session->Greet();
    }
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    int target = 0;
    std::size_t at = 0;
    while (at <= input.size()) {
        std::size_t end = input.find(PieceMark, at);
        if (end == std::string_view::npos) end = input.size();
        std::string_view piece = input.substr(at, end - at);
        at = end + 1;
        if (piece.empty()) continue;
        const unsigned char kind = static_cast<unsigned char>(piece.front());
        if (kind < 0x10) {
            // A control piece: which phone speaks next, time passing, a desk key.
            if (kind < Phones) target = kind;
            if (kind == 0x08) now += static_cast<int64_t>(piece.size()) * 700;
            if (kind == 0x09 && piece.size() > 1) DeskAction(world, static_cast<unsigned char>(piece[1]));
            // The connection ends without Q, or the server closes it as unnamed or silent: the
            // session is dropped, and a new connection of the same device takes its locos over.
            for (int k = 0; k < Phones; ++k) {
                Phone& phone = world.phones[k];
                phone.session->Tick(now);
                const bool ended = kind == 0x0A && k == target;
                if (!ended && phone.session->Watch(now) == WiThrottleSession::Verdict::Keep) {
                    continue;
                }
                phone.session->Detach();
                phone.session->Dropped();
                auto next = std::make_unique<WiThrottleSession>(
                    *world.remote, WiThrottleSession::Settings{"Movena", 2}, CheckLine, now);
                next->TakeOver(*phone.session);
                phone.session = std::move(next);
                phone.reader = WiThrottleLineReader();
            }
            continue;
        }
        Phone& phone = world.phones[target];
        for (const std::string& line : phone.reader.Feed(piece)) {
            if (!phone.session) break;
            phone.session->OnLine(line, now);
            if (phone.session->QuitAsked()) phone.session.reset();
        }
        Check(phone.reader.Pending() <= WiThrottleLineReader::MaxLineLength);
        if (!phone.session || phone.reader.Overlong()) {
            phone.session = std::make_unique<WiThrottleSession>(
                *world.remote, WiThrottleSession::Settings{"Movena", 2}, CheckLine, now);
            phone.reader = WiThrottleLineReader();
        }
    }
    for (const ThrottleSlot& slot : world.doc.Slots) {
        Check(slot.SpeedStep <= CThrottleDesk::MaxSpeedStep);
        Check(slot.Direction == 0 || slot.Direction == 1);
        Check(slot.Headlight == 0 || slot.Headlight == 1);
    }
    for (const Phone& phone : world.phones) Check(phone.session->Panels() < (1U << 8));
    return 0;
}
