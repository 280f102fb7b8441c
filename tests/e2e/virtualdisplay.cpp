// SPDX-License-Identifier: GPL-3.0-or-later
#include "virtualdisplay.h"

#include <unistd.h>

#include <csignal>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int FirstDisplay = 150;
constexpr int DisplaysToTry = 200;

}  // namespace

VirtualDisplay::VirtualDisplay(int width, int height) {
    const int start = FirstDisplay + static_cast<int>(::getpid() % DisplaysToTry);
    for (int k = 0; k < DisplaysToTry && name_.empty(); ++k) {
        const int number = FirstDisplay + (start - FirstDisplay + k) % DisplaysToTry;
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        if (fs::exists(lock) || fs::exists(socket)) continue;
        server_.stderrFile = "/dev/null";
        const std::string name = ":" + std::to_string(number);
        if (!server_.Start("/usr/bin/Xvfb",
                           {name, "-screen", "0",
                            std::to_string(width) + "x" + std::to_string(height) + "x24",
                            "-nolisten", "tcp"})) {
            continue;
        }
        // Up when its socket is there; gone at once when another server took the number.
        for (int wait = 0; wait < 100 && server_.Running(); ++wait) {
            if (fs::exists(socket)) {
                name_ = name;
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
        if (name_.empty()) {
            server_.Signal(SIGTERM);
            server_.Wait(5s);
        }
    }
}

VirtualDisplay::~VirtualDisplay() {
    if (!server_.Running()) return;
    server_.Signal(SIGTERM);
    server_.Wait(5s);
}

std::string VirtualDisplay::Xdotool(const std::vector<std::string>& arguments) {
    if (name_.empty()) return {};
    ChildProcess tool;
    tool.stderrFile = "/dev/null";
    if (!tool.Start("/usr/bin/xdotool", arguments, {"DISPLAY=" + name_})) return {};
    std::string output;
    while (auto line = tool.ReadLine(10s)) output += *line + "\n";
    const auto code = tool.WaitExit(10s);
    return code == 0 ? output : std::string();
}

std::string VirtualDisplay::WaitForWindow(const std::string& title, int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        const std::string found = Xdotool({"search", "--onlyvisible", "--name", title});
        if (!found.empty()) return found.substr(0, found.find('\n'));
        std::this_thread::sleep_for(200ms);
    }
    return {};
}
