// SPDX-License-Identifier: GPL-3.0-or-later
#include "deskrun.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "packetlength.h"
#include "tempfolder.h"

namespace fs = std::filesystem;

bool WaitForFile(const fs::path& path, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code ignored;
        if (fs::exists(path) && fs::file_size(path, ignored) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string StatusInDump(const std::string& dump) {
    const auto at = dump.find("status \"");
    if (at == std::string::npos) return "(no dump)";
    return dump.substr(at + 8, dump.find('"', at + 8) - at - 8);
}

DeskRun::DeskRun() {
    std::string pattern = (fs::temp_directory_path() / "movena-e2e-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    fs::copy_file(MOVENA_BINARY, folder_ / "movena");
}

DeskRun::~DeskRun() {
    for (ChildProcess* desk : {&desk_, &secondDesk_}) {
        desk->Signal(SIGKILL);
        desk->Wait(std::chrono::seconds(5));
    }
    simulator_.Signal(SIGTERM);
    simulator_.Wait(std::chrono::seconds(5));
    std::error_code ignored;
    if (!::getenv("MOVENA_KEEP_E2E")) fs::remove_all(folder_, ignored);
}

void DeskRun::WriteProfile(const std::string& text) { WriteBytes(ProfilePath().string(), text); }

std::string DeskRun::ReadProfile() const { return ReadBytes(ProfilePath().string()); }

std::string DeskRun::StartSimulator(const std::vector<std::string>& options) {
    std::vector<std::string> arguments{"--log", (folder_ / "sim.log").string(), "--control",
                                       (folder_ / "sim.control").string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    simulator_.Start(MOVENA_SIM_BINARY, arguments);
    return simulator_.ReadLine(std::chrono::seconds(10)).value_or("");
}

namespace {
void StartDeskIn(ChildProcess& desk, const fs::path& folder, const std::string& script,
                 const std::string& display) {
    std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen"};
    if (!display.empty()) environment = {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display};
    if (!script.empty()) environment.push_back("MOVENA_SCRIPT=" + script);
    desk.Start((folder / "movena").string(), {}, environment, folder.string());
}
}  // namespace

void DeskRun::StartDesk(const std::string& script) {
    StartDeskIn(desk_, folder_, script, display_);
}

void DeskRun::StartSecondDesk(const std::string& script) {
    StartDeskIn(secondDesk_, folder_, script, display_);
}

void DeskRun::ControlSimulator(const std::string& command) {
    std::ofstream(folder_ / "sim.control", std::ios::app) << command << '\n';
}

std::vector<LoggedByte> DeskRun::SimulatorLog() const {
    std::vector<LoggedByte> records;
    std::ifstream in(folder_ / "sim.log");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        LoggedByte record{};
        std::string direction;
        if (!(fields >> record.ms >> direction >> std::hex >> record.byte)) continue;
        if (direction != "RX" && direction != "TX") continue;
        record.received = direction == "RX";
        records.push_back(record);
    }
    return records;
}

double DeskRun::SimulatorStartMs() const {
    std::ifstream in(folder_ / "sim.log");
    std::string hash, start;
    double ms = 0;
    in >> hash >> start >> ms;
    return ms;
}

std::vector<double> DeskRun::StampsInSimulatorTime() const {
    const double base = SimulatorStartMs();
    std::vector<double> stamps;
    std::ifstream in(StampPath());
    double ms = 0;
    while (in >> ms) stamps.push_back(ms - base);
    return stamps;
}

std::vector<ReceivedPacket> DeskRun::ReceivedPackets(double fromMs) const {
    // The desk only ever sends whole packets whose third byte announces the length.
    std::vector<ReceivedPacket> packets;
    std::size_t expected = 0;
    for (const LoggedByte& record : SimulatorLog()) {
        if (record.ms < fromMs) continue;
        if (!record.received) {
            if (!packets.empty()) packets.back().answer.push_back(record.byte);
            continue;
        }
        if (packets.empty() || packets.back().bytes.size() == expected) {
            packets.push_back({record.ms, record.ms, {}, {}});
            expected = 3;
        }
        packets.back().bytes.push_back(record.byte);
        packets.back().lastMs = record.ms;
        if (packets.back().bytes.size() == 3) {
            const int length = PacketLength(static_cast<uint8_t>(record.byte));
            expected = length == 0 ? 7 : static_cast<std::size_t>(length);
        }
    }
    return packets;
}

std::vector<double> DeskRun::DeviceReturnsMs() const {
    std::vector<double> returns;
    std::ifstream in(folder_ / "sim.log");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string hash, word, path;
        double ms = 0;
        if (fields >> hash >> word >> path >> ms && hash == "#" && word == "device") {
            returns.push_back(ms);
        }
    }
    return returns;
}

std::string DeskRun::DumpText() const { return ReadBytes(DumpPath().string()); }

int DeskRun::TerminateDesk(std::chrono::milliseconds timeout, int signal) {
    desk_.Signal(signal);
    const auto status = desk_.Wait(timeout);
    if (!status) return -1;
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
}
