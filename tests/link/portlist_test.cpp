// SPDX-License-Identifier: GPL-3.0-or-later
#include "portlist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tempfolder.h"

namespace fs = std::filesystem;

namespace {
// A device folder as the system shows it: plain files stand in for the device nodes.
void Make(const TempFolder& dev, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const fs::path path = fs::path(dev.Path()) / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path.string()) << "";
    }
}
}  // namespace

TEST(ListStationPorts, ByIdFirstThenAdaptersInNumberOrderThenTheProfilesDevice) {
    struct Case {
        const char* what;
        std::vector<std::string> present;
        std::string profileDevice;  // "DEV/" stands for the folder
        std::vector<std::string> listed;
    };
    const std::vector<Case> table = {
        {"nothing at all", {"ttyS0", "null"}, "", {}},
        {"the profile's pseudo-terminal, outside every pattern",
         {"ttyS0"},
         "/dev/pts/7",
         {"/dev/pts/7"}},
        {"by-id first, USB before ACM, numbers as numbers",
         {"ttyACM0", "ttyUSB10", "ttyUSB2", "serial/by-id/usb-Arduino_Mega-if00",
          "serial/by-id/usb-FTDI_FT232R-if00-port0", "ttyS1"},
         "",
         {"DEV/serial/by-id/usb-Arduino_Mega-if00", "DEV/serial/by-id/usb-FTDI_FT232R-if00-port0",
          "DEV/ttyUSB2", "DEV/ttyUSB10", "DEV/ttyACM0"}},
        {"a device already listed is not listed twice",
         {"ttyACM0"},
         "DEV/ttyACM0",
         {"DEV/ttyACM0"}},
        {"a link of the operator's own comes last",
         {"ttyUSB0"},
         "/home/bahn/zentrale",
         {"DEV/ttyUSB0", "/home/bahn/zentrale"}},
    };
    for (const Case& c : table) {
        TempFolder dev;
        Make(dev, c.present);
        auto expand = [&dev](std::string path) {
            if (path.starts_with("DEV/")) path = dev.Path() + path.substr(3);
            return path;
        };
        std::vector<std::string> expected;
        for (const std::string& path : c.listed) expected.push_back(expand(path));
        EXPECT_EQ(ListStationPorts(dev.Path(), expand(c.profileDevice)), expected) << c.what;
    }
}

TEST(SamePort, ALinkAndTheDeviceItLeadsToAreOnePort) {
    TempFolder dev;
    Make(dev, {"ttyUSB0", "ttyUSB1"});
    fs::create_directories(dev.File("serial/by-id"));
    fs::create_symlink("../../ttyUSB0", dev.File("serial/by-id/usb-FTDI"));
    EXPECT_TRUE(SamePort(dev.File("serial/by-id/usb-FTDI"), dev.File("ttyUSB0")));
    EXPECT_FALSE(SamePort(dev.File("serial/by-id/usb-FTDI"), dev.File("ttyUSB1")));
    EXPECT_TRUE(SamePort("/dev/ttyS0", "/dev/ttyS0"));
}
