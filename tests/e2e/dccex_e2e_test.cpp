// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "dccexsimlog.h"
#include "deskrun.h"
#include "phoneclient.h"

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

std::string Joined(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + " ";
    return text;
}

// Loco 3 in panel 1, loco 7 in panel 2, the others empty (0: 255 is a loco on DCC-EX), on a
// DCC-EX station that boots 0.3 s after the port opens.
class DccExE2e : public ::testing::Test {
protected:
    void Start(const std::string& script, const std::string& more = "",
               const std::vector<std::string>& simulator = {}) {
        std::vector<std::string> options = {"--family", "dcc-ex", "--reset-delay", "300"};
        options.insert(options.end(), simulator.begin(), simulator.end());
        const std::string device = run.StartSimulator(options);
        ASSERT_FALSE(device.empty());
        run.WriteProfile("[System]\nStation=DCC-EX\nCommDevice=" + device +
                         "\n[LocDef_03]\nName=BR 218\n[LocDef_07]\nName=V 100\n"
                         "[LastSelection]\nLoc1=3\nLoc2=7\nLoc3=0\nLoc4=0\nLoc5=0\n"
                         "Loc6=0\nLoc7=0\nLoc8=0\n" +
                         more);
        run.StartDesk(script);
    }
    // The commands the station received, in order.
    Lines Received() const {
        Lines lines;
        for (const auto& record : ReceivedCommands(ReadDccExSimLog(run.Folder() / "sim.log"))) {
            lines.push_back(record.Text);
        }
        return lines;
    }
    // Waits until the station received the line, after the first `after` commands.
    bool WireCarries(const std::string& line, std::size_t after, std::chrono::seconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            const Lines lines = Received();
            if (lines.size() > after &&
                std::find(lines.begin() + static_cast<std::ptrdiff_t>(after), lines.end(), line) !=
                    lines.end()) {
                return true;
            }
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }
    std::size_t Count() const { return Received().size(); }
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string Dump() const {
        std::ifstream in(run.DumpPath());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    DeskRun run;
};

}  // namespace

// The desk waits for the station's banner, then drives in the desk's steps (× 9), switches
// the light as F0, and stops everything with <!> and each loco's stop.
TEST_F(DccExE2e, KeysLightAndStopAllOnTheLine) {
    Start(
        "5000 key 1;5200 key Up;5300 key Up;5400 key Up;6000 key L;7000 key Escape;"
        "8500 dump " +
        run.DumpPath().string() + ";60000 close");
    ASSERT_TRUE(WireCarries("<t 3 27 1>", 0, 30s));
    const Lines boot = Received();
    // Nothing went out before the station said who it is; then it was asked for its state.
    ASSERT_FALSE(boot.empty());
    EXPECT_EQ(boot.front(), "<s>");
    EXPECT_TRUE(WireCarries("<F 3 0 0>", 0, 10s));
    ASSERT_TRUE(WireCarries("<!>", 0, 10s));
    const Lines lines = Received();
    const auto stopAll =
        static_cast<std::size_t>(std::find(lines.begin(), lines.end(), "<!>") - lines.begin());
    EXPECT_TRUE(WireCarries("<t 3 0 1>", stopAll + 1, 10s));
    EXPECT_TRUE(WireCarries("<t 7 0 1>", stopAll + 1, 10s));
    // Nothing is repeated just to be repeated: a standing loco's refresh puts nothing on the
    // line, and no loco got two speed lines within 100 ms.
    const auto tooClose = SpeedCommandsCloserThan(ReadDccExSimLog(run.Folder() / "sim.log"), 100.0);
    for (const DccExPacingFault& fault : tooClose) {
        ADD_FAILURE() << fault.Later.Text << " " << fault.GapMs << " ms after the one before";
    }
    // The station acknowledges nothing, so no stop counts as unacknowledged.
    std::this_thread::sleep_for(2500ms);
    EXPECT_NE(Dump().find("notice \"Alle Loks angehalten (2 Loks)\""), std::string::npos) << Dump();
    EXPECT_EQ(run.TerminateDesk(), 0);
}

// A loco driven from elsewhere shows on its panel: the next key goes on from there; a station
// that starts anew gets every loco at 0 and the desk says so; power from the menu.
TEST_F(DccExE2e, FeedbackRebootAndPower) {
    Start("5000 key 1;8000 key Up;9000 command 32796;10500 dump " + run.DumpPath().string() +
          ";60000 close");
    ASSERT_TRUE(WireCarries("<s>", 0, 30s));
    std::this_thread::sleep_for(1500ms);
    run.ControlSimulator("drive 3 21 1");
    // Step 3 (21 rounded up to the desk's step) and one more.
    EXPECT_TRUE(WireCarries("<t 3 36 1>", 0, 15s));
    EXPECT_TRUE(WireCarries("<1>", 0, 15s));
    std::this_thread::sleep_for(1500ms);
    EXPECT_NE(StatusInDump(Dump()).find("Gleisspannung ein"), std::string::npos) << Dump();

    const std::size_t before = Count();
    run.ControlSimulator("reboot");
    EXPECT_TRUE(WireCarries("<t 3 0 1>", before, 15s));
    EXPECT_EQ(run.TerminateDesk(), 0);
}

// A phone drives at any of the 126 speeds, presses a function, switches power, and hears what
// the station reports of its loco.
TEST_F(DccExE2e, APhoneDrivesFineSwitchesAndHearsTheStation) {
    const int port = FreeLoopbackPort();
    Start("60000 close",
          "[WiThrottle]\nEnabled=1\nPort=" + std::to_string(port) + "\nHeartbeatSeconds=10\n");
    ASSERT_TRUE(WireCarries("<s>", 0, 30s));
    PhoneClient phone;
    ASSERT_TRUE(phone.Connect(port, 60s));
    phone.Send("NTesthandy");
    phone.Send("MT+S3<;>S3");
    ASSERT_TRUE(phone.WaitFor("MT+S3<;>", 20s));
    phone.Send("MTAS3<;>V63");
    EXPECT_TRUE(WireCarries("<t 3 63 1>", 0, 15s));
    phone.Send("MTAS3<;>F12");
    EXPECT_TRUE(WireCarries("<F 3 2 1>", 0, 15s));
    phone.Send("PPA1");
    EXPECT_TRUE(WireCarries("<1>", 0, 15s));
    EXPECT_TRUE(phone.WaitFor("PPA1", 15s));

    run.ControlSimulator("drive 3 21 1");
    EXPECT_TRUE(phone.WaitFor("MTAS3<;>V21", 15s));
    const Lines& seen = phone.Seen();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "MTAS3<;>F10"), seen.end());
    EXPECT_EQ(run.TerminateDesk(), 0);
}

namespace {
bool Shows(const std::string& dump, int control, const std::string& text) {
    return dump.find("field control" + std::to_string(control) + " \"" + text + "\"") !=
           std::string::npos;
}
bool Says(const std::string& dump, const std::string& text) {
    return dump.find("label \"" + text) != std::string::npos;
}
}  // namespace

// The programming dialog on DCC-EX, with a decoder on long address 1234: CV 29 and the address
// read, CV 3 = 20 written and read back; then the decoder is muted, and a read shows no value
// and says why.
TEST_F(DccExE2e, TheDialogReadsAndWritesOnTheProgrammingTrack) {
    const auto dump = [this](const char* name) { return run.Folder() / name; };
    // Field and button ids of the dialog's DCC-EX page.
    Start("4000 command 32779;4200 field 1054 29;4300 click 1057;6000 dump " +
              dump("cv29.txt").string() + ";6100 click 1062;8000 dump " +
              dump("address.txt").string() + ";8100 field 1054 3;8150 field 1056 20;" +
              "8200 click 1058;9000 click 1057;10000 dump " + dump("cv3.txt").string() +
              ";13000 click 1057;15000 dump " + dump("muted.txt").string() +
              ";15100 accept;60000 close",
          "", {"--prog-time", "5", "--cv", "17=196", "--cv", "18=210", "--cv", "29=38"});
    ASSERT_TRUE(WaitForFile(dump("cv3.txt"), 60s));
    run.ControlSimulator("mute-decoder");
    ASSERT_TRUE(WaitForFile(dump("muted.txt"), 30s));

    const std::string cv29 = Read(dump("cv29.txt"));
    EXPECT_TRUE(Shows(cv29, 1056, "38")) << cv29;
    EXPECT_TRUE(Says(cv29, "Die Zentrale wählt die Programmierart")) << cv29;
    const std::string address = Read(dump("address.txt"));
    EXPECT_TRUE(Shows(address, 1061, "1234")) << address;
    const std::string cv3 = Read(dump("cv3.txt"));
    EXPECT_TRUE(Shows(cv3, 1056, "20")) << cv3;
    EXPECT_TRUE(Says(cv3, "CV 3 gelesen: 20.")) << cv3;
    const std::string muted = Read(dump("muted.txt"));
    EXPECT_TRUE(Shows(muted, 1056, "")) << muted;
    EXPECT_TRUE(Says(muted, "Der Decoder antwortet nicht (-1): kein Wert gelesen.")) << muted;

    const Lines lines = Received();
    for (const char* line : {"<R 29>", "<R>", "<W 3 20>", "<R 3>"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
    EXPECT_EQ(run.TerminateDesk(), 0);
}

// A four-digit address: picked on the desk from its selector, driven by its keys, taken and
// driven by a phone as L1234; the desk keeps it in the profile under its own section and an
// empty panel as 0.
TEST_F(DccExE2e, ALongAddressIsPickedDrivenAndSharedWithAPhone) {
    const int port = FreeLoopbackPort();
    // End in panel 3's selector picks the roster's last loco, 1234; the slider's Up keys drive it.
    Start(
        "5000 focus selector9003;5200 key End;5600 focus slider9403;5800 key Up;6000 key Up;"
        "7000 dump " +
            run.DumpPath().string() + ";60000 close",
        "[LocDef_1234]\nName=V 200\n[WiThrottle]\nEnabled=1\nPort=" + std::to_string(port) +
            "\nHeartbeatSeconds=10\n");
    ASSERT_TRUE(WireCarries("<t 1234 18 1>", 0, 30s)) << Dump() << Joined(Received());

    PhoneClient phone;
    ASSERT_TRUE(phone.Connect(port, 60s));
    phone.Send("NTesthandy");
    // The roster tells the long address by its L.
    ASSERT_TRUE(phone.WaitFor("RL3]\\[BR 218}|{3}|{S]\\[V 100}|{7}|{S]\\[V 200}|{1234}|{L", 20s));
    phone.Send("MT+L1234<;>L1234");
    ASSERT_TRUE(phone.WaitFor("MT+L1234<;>", 20s));
    phone.Send("MTAL1234<;>V63");
    EXPECT_TRUE(WireCarries("<t 1234 63 1>", 0, 15s));
    EXPECT_EQ(run.TerminateDesk(), 0);

    std::ifstream in(run.Folder() / "Movena.ini");
    std::stringstream profile;
    profile << in.rdbuf();
    EXPECT_NE(profile.str().find("Loc3=1234"), std::string::npos) << profile.str();
    EXPECT_NE(profile.str().find("Loc4=0"), std::string::npos) << profile.str();
    EXPECT_NE(profile.str().find("[LocDef_1234]\nName=V 200"), std::string::npos) << profile.str();
}
