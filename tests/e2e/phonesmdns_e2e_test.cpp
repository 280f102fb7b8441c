// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "deskrun.h"
#include "phoneclient.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* DbusDaemon = "/usr/bin/dbus-daemon";
constexpr const char* AvahiDaemon = "/usr/sbin/avahi-daemon";
constexpr const char* AvahiBrowse = "/usr/bin/avahi-browse";
constexpr const char* Unshare = "/usr/bin/unshare";

// A system bus of the test's own, open to everyone on it.
std::string BusConfig(const fs::path& socket) {
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>system</type><listen>unix:path=" +
           socket.string() +
           "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/>"
           "<allow own=\"*\"/><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
           "</policy></busconfig>\n";
}

// Only the loopback interface, no reflector, no wide area: nothing leaves the machine.
const char* const AvahiConfig =
    "[server]\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=lo\nenable-dbus=yes\n"
    "[wide-area]\nenable-wide-area=no\n"
    "[publish]\npublish-hinfo=no\npublish-workstation=no\npublish-domain=no\n"
    "[reflector]\nenable-reflector=no\n";

// Sets an environment variable for the length of a scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() { ::unsetenv(name_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
};

}  // namespace

// The desk announces itself on a private bus and Avahi daemon restricted to the loopback
// interface, and a browse finds "Movena" at the desk's port.
TEST(PhonesMdns, ABrowseFindsTheDeskByNameWithItsPort) {
    if (::geteuid() != 0) GTEST_SKIP() << "a private system bus and Avahi daemon need root";
    for (const char* tool : {DbusDaemon, AvahiDaemon, AvahiBrowse, Unshare}) {
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup)";
    }
    DeskRun run;
    const fs::path socket = run.Folder() / "bus";
    std::ofstream(run.Folder() / "bus.conf") << BusConfig(socket);
    std::ofstream(run.Folder() / "avahi.conf") << AvahiConfig;

    ChildProcess bus;
    ASSERT_TRUE(bus.Start(DbusDaemon, {"--config-file=" + (run.Folder() / "bus.conf").string(),
                                       "--nofork", "--nopidfile"}));
    for (int k = 0; k < 100 && !fs::exists(socket); ++k) std::this_thread::sleep_for(50ms);
    if (!fs::exists(socket)) GTEST_SKIP() << "the private system bus did not start";
    const ScopedEnvironment address("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + socket.string());

    // The daemon's pid file lives in a folder of its own mount namespace, so a daemon of the
    // machine or of a neighbour test is never in its way.
    ChildProcess avahi;
    ASSERT_TRUE(avahi.Start(
        Unshare, {"--mount", "--propagation", "private", "/bin/sh", "-c",
                  "mkdir -p /run/avahi-daemon && mount -t tmpfs tmpfs /run/avahi-daemon && "
                  "exec " + std::string(AvahiDaemon) +
                      " --no-drop-root --no-chroot --no-rlimits -f " +
                      (run.Folder() / "avahi.conf").string() + " 2>&1"}));
    bool up = false;
    while (const auto line = avahi.ReadLine(15s)) {
        if (line->find("Server startup complete") != std::string::npos) {
            up = true;
            break;
        }
    }
    if (!up) GTEST_SKIP() << "the Avahi daemon did not start on the loopback interface";

    const std::string device = run.StartSimulator();
    ASSERT_FALSE(device.empty());
    const int port = FreeLoopbackPort();
    run.WriteProfile("[System]\nCommDevice=" + device + "\n[WiThrottle]\nEnabled=1\nPort=" +
                     std::to_string(port) + "\n");
    run.StartDesk("120000 close");
    PhoneClient phone;
    ASSERT_TRUE(phone.Connect(port, 60s));

    // A neighbour run may announce "Movena" too: the daemon then numbers this one.
    const std::string found = ";lo;IPv4;Movena";
    const std::string where = ";_withrottle._tcp;local;";
    const std::string at = ";127.0.0.1;" + std::to_string(port) + ";";
    bool seen = false;
    for (int attempt = 0; attempt < 30 && !seen; ++attempt) {
        ChildProcess browse;
        ASSERT_TRUE(browse.Start(AvahiBrowse, {"--resolve", "--terminate", "--parsable",
                                               "_withrottle._tcp"}));
        while (const auto line = browse.ReadLine(10s)) {
            if (line->rfind("=" + found, 0) == 0 && line->find(where) != std::string::npos &&
                line->find(at) != std::string::npos) {
                seen = true;
            }
        }
        browse.Wait(10s);
        if (!seen) std::this_thread::sleep_for(500ms);
    }
    EXPECT_TRUE(seen) << "no announcement of Movena at port " << port;
    EXPECT_EQ(run.TerminateDesk(), 0);
}
