// SPDX-License-Identifier: GPL-3.0-or-later
// The desk on a real X display (Xvfb), driven with xdotool as an operator drives it: a layout
// file from a Linux editor, the status bar at the smallest window, and a desk four times the
// area.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <sstream>
#include <thread>

#include "deskrun.h"
#include "tempfolder.h"
#include "virtualdisplay.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Where the desk lies in the main window and its scale, from a dump's "desk" line.
struct DeskPlace {
    int x = 0;
    int y = 0;
    double scale = 0;
};

DeskPlace PlaceInDump(const std::string& dump) {
    DeskPlace place;
    const auto at = dump.find("  desk ");
    if (at != std::string::npos) std::istringstream(dump.substr(at + 7)) >> place.x >> place.y >> place.scale;
    return place;
}

// Panels 1 to 8 drive the locos 1 to 8.
const char* const EightLocosSelected =
    "[LastSelection]\r\nLoc1=1\r\nLoc2=2\r\nLoc3=3\r\nLoc4=4\r\nLoc5=5\r\nLoc6=6\r\n"
    "Loc7=7\r\nLoc8=8\r\n";

// The titles of the visible windows, for a failure's message.
std::string WindowNames(VirtualDisplay& display) {
    std::string names;
    std::istringstream ids(display.Xdotool({"search", "--onlyvisible", "--name", "."}));
    for (std::string id; std::getline(ids, id);) names += display.Xdotool({"getwindowname", id});
    return names;
}

bool HasPacket(const DeskRun& run, unsigned slot, unsigned speedByte) {
    for (const ReceivedPacket& packet : run.ReceivedPackets()) {
        if (packet.bytes.size() == 7 && packet.bytes[3] == slot && packet.bytes[5] == speedByte)
            return true;
    }
    return false;
}

bool WaitForPacket(const DeskRun& run, unsigned slot, unsigned speedByte) {
    for (int k = 0; k < 100; ++k) {
        if (HasPacket(run, slot, speedByte)) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

int CountColour(const QImage& image, const QRect& area, QRgb colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++count;
    return count;
}

}  // namespace

// A layout file written by a Linux editor (line feeds only) was refused with a box; it loads
// now without one, and the window's title on the display names it.
TEST(OperatorView, ALineFeedLayoutFileLoadsWithoutABox) {
    VirtualDisplay display(1024, 768);
    ASSERT_TRUE(display.Running());
    DeskRun run;
    const std::string device = run.StartSimulator();
    ASSERT_FALSE(device.empty());
    run.WriteProfile("[System]\r\nCommDevice=" + device + "\r\n");
    const fs::path layout = run.Folder() / "bahnhof.txt";
    WriteBytes(layout.string(), "ITEM=3,4,1,2,3,4\nITEM=5,6,1,0,0,0\nITEM=7,8,2,0,0,0\n");
    run.UseDisplay(display.Name());
    const std::string dump = run.DumpPath().string();
    run.StartDesk("8000 dump " + dump);

    const std::string desk = display.WaitForWindow("Kestrom");
    ASSERT_FALSE(desk.empty());
    display.Xdotool({"windowfocus", "--sync", desk});
    display.Xdotool({"key", "ctrl+o"});
    const std::string dialog = display.WaitForWindow("Öffnen");
    ASSERT_FALSE(dialog.empty());
    // Keys sent while the dialog is still opening went astray now and then: typed only once it
    // has the keyboard.
    display.Xdotool({"windowfocus", "--sync", dialog});
    // The dialog opens in the desk's folder, where the file lies: its name is enough, and a
    // short text is typed without a slip on a busy machine.
    display.Xdotool({"type", "--delay", "40", "bahnhof.txt"});
    display.Xdotool({"key", "Return"});

    const bool titled = !display.WaitForWindow("bahnhof.txt - Kestrom").empty();
    WaitForFile(dump, 10s);
    EXPECT_TRUE(titled) << WindowNames(display) << ReadBytes(dump);
    EXPECT_TRUE(display.Xdotool({"search", "--onlyvisible", "--name", "Fehler in Scriptdatei"})
                    .empty());
    EXPECT_TRUE(display.Xdotool({"search", "--onlyvisible", "--name", "Keine Layout-Datei"})
                    .empty());
    EXPECT_EQ(run.TerminateDesk(), 0);
}

// At the default 640 x 480 the stop notice was cut to "Alle Loks a" and a station that did not
// answer showed as the word "Fehler". Both are read whole now, and the silence is red.
TEST(OperatorView, StopNoticeAndSilentStationReadWholeAt640By480) {
    VirtualDisplay display(1024, 768);
    ASSERT_TRUE(display.Running());
    DeskRun run;
    const std::string device = run.StartSimulator({"--no-answer"});
    ASSERT_FALSE(device.empty());
    run.WriteProfile("[System]\r\nCommDevice=" + device + "\r\n" + EightLocosSelected);
    const std::string noticeShot = (run.Folder() / "notice.png").string();
    const std::string silentShot = (run.Folder() / "silent.png").string();
    const std::string noticeDump = (run.Folder() / "dump-notice.txt").string();
    const std::string silentDump = (run.Folder() / "dump-silent.txt").string();
    run.UseDisplay(display.Name());
    // "Steuerung" → "Alle Loks anhalten".
    run.StartDesk("1500 command 32790;2200 shot " + noticeShot + ";2300 dump " + noticeDump +
                  ";7500 shot " + silentShot + ";7600 dump " + silentDump + ";7800 close");
    ASSERT_TRUE(run.Desk().Wait(60s));

    const std::string notice = ReadBytes(noticeDump);
    EXPECT_NE(notice.find("notice \"Alle Loks angehalten (8 Loks), 8 ohne Bestätigung\""),
              std::string::npos)
        << notice;
    EXPECT_NE(notice.find("  silent\n"), std::string::npos) << notice;
    const std::string silent = ReadBytes(silentDump);
    EXPECT_NE(silent.find("label \"Zentrale antwortet nicht\""), std::string::npos) << silent;

    for (const std::string& shot : {noticeShot, silentShot}) {
        SCOPED_TRACE(shot);
        const QImage image(QString::fromStdString(shot));
        ASSERT_EQ(image.size(), QSize(640, 480));
        // The message pane is red across the bottom of the window.
        EXPECT_GT(CountColour(image, QRect(0, 400, 640, 80), qRgb(200, 0, 0)), 2000);
    }
}

// At 1280 x 960 the desk fills the window at twice its size, and keys and clicks still drive
// the panel they are aimed at.
TEST(OperatorView, AtTwiceTheSizeKeysAndClicksDriveTheRightPanel) {
    VirtualDisplay display(1400, 1100);
    ASSERT_TRUE(display.Running());
    DeskRun run;
    const std::string device = run.StartSimulator();
    ASSERT_FALSE(device.empty());
    run.WriteProfile("[System]\r\nCommDevice=" + device +
                     "\r\n[Window]\r\nWidth=1280\r\nHeight=960\r\n" + EightLocosSelected);
    const std::string dump = run.DumpPath().string();
    const std::string shot = (run.Folder() / "large.png").string();
    run.UseDisplay(display.Name());
    run.StartDesk("1000 dump " + dump + ";9000 shot " + shot);

    const std::string desk = display.WaitForWindow("Kestrom");
    ASSERT_FALSE(desk.empty());
    ASSERT_TRUE(WaitForFile(dump, 20s));
    const DeskPlace place = PlaceInDump(ReadBytes(dump));
    ASSERT_EQ(place.scale, 2.0) << ReadBytes(dump);

    display.Xdotool({"windowfocus", "--sync", desk});
    // Panel 6 (slot 5, address 6) three steps up.
    display.Xdotool({"key", "--delay", "80", "6", "Up", "Up", "Up"});
    // A click into the middle of panel 3's reverse area: its display lies at (318, 70) and is
    // 106 x 120; the reverse area is its lower right, 40 high.
    const int x = place.x + 2 * (318 + 70);
    const int y = place.y + 2 * (70 + 100);
    display.Xdotool({"mousemove", "--window", desk, std::to_string(x), std::to_string(y),
                     "click", "1"});

    // Speed byte: 0x40, forward 0x20, light 0x10, then the step.
    EXPECT_TRUE(WaitForPacket(run, 5, 0x40 | 0x20 | 0x10 | 3));
    EXPECT_TRUE(WaitForPacket(run, 2, 0x40 | 0x10));
    EXPECT_FALSE(HasPacket(run, 5, 0x40 | 0x10));  // the click went to panel 3 alone

    ASSERT_TRUE(WaitForFile(shot, 30s));
    std::this_thread::sleep_for(500ms);  // the picture is written whole
    // A panel still runs, so closing would ask first; a signal ends the desk as at logout.
    EXPECT_EQ(run.TerminateDesk(), 0);
    const QImage image(QString::fromStdString(shot));
    ASSERT_EQ(image.size(), QSize(1280, 960));
    // Panel 8's display fills its scaled place: black where the unscaled desk has background.
    const QPoint inside(place.x + 2 * (474 + 50), place.y + 2 * (274 + 60));
    EXPECT_EQ(image.pixel(inside) & 0xFFFFFF, 0u);
}
