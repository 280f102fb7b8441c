// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "childprocess.h"

// Panels 1 to 8 driving locos 1 to 8: a profile's selection, as a first start no longer makes it.
inline std::string EightPanels() {
    std::string text = "[LastSelection]\n";
    for (int i = 1; i <= 8; ++i) {
        text += "Loc" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    }
    return text;
}

// Waits until the file exists and holds something.
bool WaitForFile(const std::filesystem::path& path, std::chrono::milliseconds timeout);
// The message pane's text in a dump of the desk's windows; "(no dump)" when there is none.
std::string StatusInDump(const std::string& dump);

// One record of the simulator's byte log.
struct LoggedByte {
    double ms;      // since the simulator started
    bool received;  // RX: from the desk; otherwise TX: the simulator's answer
    unsigned byte;
};

// A packet the desk sent, as the simulator received it.
struct ReceivedPacket {
    double ms;      // time of its first byte
    double lastMs;  // time of its last byte
    // What the simulator sent back before the next packet began.
    std::vector<unsigned> answer;
    std::vector<unsigned> bytes;
};

// The real program and the real simulator, run from a temporary folder of their own: the
// program copied there with its own Movena.ini, the simulator on a pseudo-terminal.
class DeskRun {
public:
    DeskRun();
    ~DeskRun();

    const std::filesystem::path& Folder() const { return folder_; }
    std::filesystem::path ProfilePath() const { return folder_ / "Movena.ini"; }
    void WriteProfile(const std::string& text);
    std::string ReadProfile() const;

    // Starts the simulator with the given options; returns the device the desk should use.
    std::string StartSimulator(const std::vector<std::string>& options = {});
    // Starts the program; the script runs as MOVENA_SCRIPT.
    void StartDesk(const std::string& script = {});
    // The desks started from now on show on this X display (":N") instead of offscreen.
    void UseDisplay(const std::string& display) { display_ = display; }
    // Starts the program a second time from the same folder, beside the first.
    void StartSecondDesk(const std::string& script = {});
    // Writes one control command to the running simulator.
    void ControlSimulator(const std::string& command);

    std::vector<LoggedByte> SimulatorLog() const;
    // The simulator's start on the steady clock, from the head of its log.
    double SimulatorStartMs() const;
    // Times written by the desk's "stamp" step, set against the simulator's log.
    std::vector<double> StampsInSimulatorTime() const;
    std::filesystem::path StampPath() const { return folder_ / "stamp.txt"; }
    // Packets whose first byte came at or after fromMs.
    std::vector<ReceivedPacket> ReceivedPackets(double fromMs = 0) const;
    // When a simulator started with --replug served its line again, in its log's time.
    std::vector<double> DeviceReturnsMs() const;
    std::string DumpText() const;
    std::filesystem::path DumpPath() const { return folder_ / "dump.txt"; }

    ChildProcess& Desk() { return desk_; }
    ChildProcess& SecondDesk() { return secondDesk_; }
    ChildProcess& Simulator() { return simulator_; }
    // Ends the desk with a signal and returns its exit status (-1 if it did not end).
    int TerminateDesk(std::chrono::milliseconds timeout = std::chrono::seconds(20),
                      int signal = SIGTERM);

private:
    std::filesystem::path folder_;
    std::string display_;
    ChildProcess simulator_;
    ChildProcess desk_;
    ChildProcess secondDesk_;
};
