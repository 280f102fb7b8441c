// SPDX-License-Identifier: GPL-3.0-or-later
#include "floodscenario.h"

#include <algorithm>
#include <filesystem>
#include <thread>

#include "floodclient.h"
#include "phoneclient.h"

namespace {

using namespace std::chrono_literals;

const std::string Token = "7c1f0e9d2b4a68355a1e0c3b9d7f4e2a";

double SteadyMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool OfLoco(const ReceivedPacket& packet, unsigned slot, unsigned address) {
    return packet.bytes.size() == 7 && packet.bytes[3] == slot && packet.bytes[4] == address;
}

int StepOf(const ReceivedPacket& packet) { return static_cast<int>(packet.bytes[5] & 0x0F); }

// A phone's speed value as the desk's step, by the phone session's rule.
int StepOfSpeedValue(int value) {
    if (value <= 0) return 0;
    return std::max(1, (std::min(value, 126) * 14 + 63) / 126);
}

// A phone that has read its greeting and holds the loco on its throttle T.
bool AcquiredPhone(PhoneClient& phone, int port, int address) {
    if (!phone.Connect(port, 60s)) return false;
    for (int k = 0; k < 4; ++k) phone.ReadLine(20s);
    const std::string key = "S" + std::to_string(address);
    phone.Send("MT+" + key + "<;>" + key);
    return phone.WaitFor("MTA" + key + "<;>s8", 20s);
}

// The script's times (from the main window up) of the anchor stamp and the keys.
constexpr int AnchorAt = 4000;
constexpr int FirstKeyAt = 7000;
constexpr int KeyEvery = 400;
constexpr int AfterLastKey = 1500;
constexpr long WebMessagesPerSecond = 1000;

}  // namespace

FloodScenario::FloodScenario(const std::string& program) {
    if (!program.empty()) {
        std::filesystem::copy_file(program, run_.Folder() / "movena",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    phonePort_ = FreeLoopbackPort();
    do {
        webPort_ = FreeLoopbackPort();
    } while (webPort_ == phonePort_);
}

void FloodScenario::StartDesk(const std::string& script) {
    const std::string device = run_.StartSimulator();
    std::string profile = "[System]\nCommDevice=" + device +
                          "\nLocAutoRefresh=" + std::to_string(RefreshMs) + "\n[LastSelection]\n";
    for (int k = 1; k <= 8; ++k) {
        profile += "Loc" + std::to_string(k) + "=" + std::to_string(k <= 5 ? k : 255) + "\n";
    }
    for (int k = 1; k <= 5; ++k) {
        profile += "[LocDef_0" + std::to_string(k) + "]\nName=Lok " + std::to_string(k) + "\n";
    }
    profile += "[WiThrottle]\nEnabled=1\nPort=" + std::to_string(phonePort_) +
               "\n[Web]\nEnabled=1\nPort=" + std::to_string(webPort_) + "\nToken=" + Token + "\n";
    run_.WriteProfile(profile);
    run_.StartDesk(script);
}

FloodScenario::Burst FloodScenario::BurstFromOnePhone(int lines) {
    Burst burst;
    burst.lines = lines;
    StartDesk({});
    PhoneClient phone;
    if (!AcquiredPhone(phone, phonePort_, 1)) return burst;
    // The start's first round of packets is over.
    std::this_thread::sleep_for(1500ms);

    // Sliders swept up and down again and again, through 0 each time.
    std::string text;
    int last = 0;
    for (int k = 0; k < lines; ++k) {
        last = k % 127;
        text += "MTAS1<;>V" + std::to_string(last) + "\n";
    }
    burst.finalStep = StepOfSpeedValue(last);
    phone.SendRaw(text);
    const double sent = SteadyMs() - run_.SimulatorStartMs();

    // Settled once the loco has stayed at the final step for a while; bounded.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(200ms);
        std::vector<ReceivedPacket> mine;
        for (const ReceivedPacket& packet : run_.ReceivedPackets(sent - 100)) {
            if (OfLoco(packet, 0, 1)) mine.push_back(packet);
        }
        std::size_t final = mine.size();
        while (final > 0 && StepOf(mine[final - 1]) == burst.finalStep) --final;
        if (final == mine.size()) continue;
        const double now = SteadyMs() - run_.SimulatorStartMs();
        if (now - mine[final].ms < 1500) continue;
        burst.settleMs = mine[final].ms - sent;
        break;
    }
    phone.Close();
    run_.TerminateDesk();
    return burst;
}

FloodScenario::KeysUnderFlood FloodScenario::PressKeysUnderFlood() {
    KeysUnderFlood result;
    const std::string stamp = " stamp " + run_.StampPath().string();
    std::string script = "300 key 3;" + std::to_string(AnchorAt) + stamp;
    std::vector<int> keyAt;
    for (int i = 0; i < Keys; ++i) {
        keyAt.push_back(FirstKeyAt + i * KeyEvery);
        script += ";" + std::to_string(keyAt.back()) + stamp + ";" +
                  std::to_string(keyAt.back()) + " key Up";
    }
    const int endAt = keyAt.back() + AfterLastKey;
    script += ";" + std::to_string(endAt) + stamp;
    StartDesk(script);

    FloodClient phone;
    FloodClient browser;
    if (!phone.ConnectPhone(phonePort_) || !WaitForFile(run_.StampPath(), 60s)) {
        result.problem = "the desk did not come up";
        return result;
    }
    if (!browser.ConnectWebSocket(webPort_, Token)) {
        result.problem = "the WebSocket did not open";
        return result;
    }
    phone.Send("HUflood");
    phone.Send("MT+S1<;>S1");
    std::this_thread::sleep_for(300ms);
    // Both floods run from the anchor until the end stamp, and are bounded on their own.
    const auto span = std::chrono::milliseconds(endAt - AnchorAt);
    // The phone as fast as the desk takes it; the WebSocket at a pace the desk can answer
    // (one that sends faster is closed, which is not what is measured here).
    phone.Start([](long k) { return "MTAS1<;>V" + std::to_string(1 + k % 126); }, span,
                50000000);
    browser.Start(
        [](long k) {
            return R"({"type":"panel","method":"post","data":{"panel":2,"step":)" +
                   std::to_string(1 + k % 14) + "},\"id\":" + std::to_string(k) + "}";
        },
        span, 2000000, WebMessagesPerSecond);

    const auto deadline = std::chrono::steady_clock::now() + 90s;
    while (std::chrono::steady_clock::now() < deadline &&
           run_.StampsInSimulatorTime().size() < static_cast<std::size_t>(Keys + 2)) {
        std::this_thread::sleep_for(100ms);
    }
    result.phoneLines = phone.Join();
    result.webMessages = browser.Join();
    phone.Close();
    browser.Close();
    run_.TerminateDesk();

    const std::vector<double> stamps = run_.StampsInSimulatorTime();
    if (stamps.size() < static_cast<std::size_t>(Keys + 2)) {
        result.problem = "the script did not finish";
        return result;
    }
    const std::vector<ReceivedPacket> packets = run_.ReceivedPackets();
    const double anchor = stamps[0];
    const double end = stamps.back();
    for (int i = 0; i < Keys; ++i) {
        const double due = anchor + (keyAt[i] - AnchorAt);
        const double ran = stamps[1 + i];
        const auto own = std::find_if(packets.begin(), packets.end(), [&](const auto& packet) {
            return packet.ms >= ran - 1 && OfLoco(packet, 2, 3) && StepOf(packet) == i + 1;
        });
        if (own == packets.end()) {
            result.problem += "key " + std::to_string(i + 1) + " never reached the wire; ";
            continue;
        }
        result.keyToWireMs.push_back(own->ms - due);
        result.ranToWireMs.push_back(own->ms - ran);
        result.packetsBefore.push_back(static_cast<int>(
            std::count_if(packets.begin(), own, [&](const auto& p) { return p.ms > ran; })));
    }
    const double floodFrom = anchor + 1000;
    for (unsigned slot : {3U, 4U}) {
        double previous = floodFrom;
        double longest = 0;
        for (const ReceivedPacket& packet : packets) {
            if (!OfLoco(packet, slot, slot + 1) || packet.ms < floodFrom || packet.ms > end) {
                continue;
            }
            longest = std::max(longest, packet.ms - previous);
            previous = packet.ms;
        }
        result.longestRefreshGapMs.push_back(std::max(longest, end - previous));
    }
    result.floodPackets = static_cast<int>(std::count_if(packets.begin(), packets.end(), [&](const auto& p) {
        return p.ms > floodFrom && p.ms < end && (OfLoco(p, 0, 1) || OfLoco(p, 1, 2));
    }));
    return result;
}

std::string FloodScenario::WireLog(double fromMs) const {
    std::string log;
    for (const ReceivedPacket& packet : run_.ReceivedPackets(fromMs)) {
        log += std::to_string(static_cast<int>(packet.ms)) + ":";
        for (unsigned byte : packet.bytes) log += " " + std::to_string(byte);
        log += "\n";
    }
    return log;
}
