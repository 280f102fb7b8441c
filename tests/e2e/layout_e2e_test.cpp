// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "deskrun.h"
#include "tempfolder.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

}  // namespace

// Ctrl+O of a layout file with two faulty lines: the file dialog, one box for each line, then
// the file's name in the title. The desk sends on throughout, and Ctrl+S writes no file.
TEST(LayoutOpen, ReportsEachMistakeThenShowsTheFileInTheTitle) {
    DeskRun run;
    const std::string device = run.StartSimulator();
    ASSERT_FALSE(device.empty());
    run.WriteProfile("[System]\r\nCommDevice=" + device + "\r\n" + EightPanels());
    const fs::path layout = run.Folder() / "anlage.txt";
    const std::string layoutText =
        "ITEM=3,4,1,2,3,4\r\nITEM=64,4,1,0,0,0\r\nITEM=5,5,abc,0,0,0\r\n";
    WriteBytes(layout.string(), layoutText);
    const auto layoutTime = fs::last_write_time(layout);

    const std::string dump = run.DumpPath().string();
    const std::string stamp = run.StampPath().string();
    std::string script;
    script += "1500 stamp " + stamp + ";1600 command 57601;2600 dump " + dump;
    script += ";3000 type " + layout.string() + ";3400 key Return";
    script += ";4400 dump " + dump + ";4500 key Return";
    script += ";5400 dump " + dump + ";5500 key Return";
    script += ";6400 dump " + dump + ";6500 stamp " + stamp;
    // Ctrl+S: the program says it saves nothing.
    script += ";6600 command 57603;7400 dump " + dump + ";7500 key Return";
    script += ";9500 stamp " + stamp + ";9600 close";
    run.StartDesk(script);
    ASSERT_TRUE(run.Desk().Wait(60s));

    const std::string shown = run.DumpText();
    // The open dialog offered every file.
    EXPECT_NE(shown.find("\"Öffnen\""), std::string::npos) << shown;
    // Two boxes of the reader, one after the other, with their texts.
    EXPECT_EQ(CountOf(shown, "window QMessageBox \"Fehler in Scriptdatei\""), 2u) << shown;
    // Each names the file and the line below its text.
    EXPECT_NE(shown.find("label \"Wert außerhalb des gültigen Bereichs\n\nanlage.txt, Zeile 2\""),
              std::string::npos);
    EXPECT_NE(shown.find("label \"Falscher Tokentyp\n\nanlage.txt, Zeile 3\""), std::string::npos);
    EXPECT_LT(shown.find("Wert außerhalb"), shown.find("Falscher Tokentyp"));
    // Then the title names the file.
    const std::size_t titled = shown.find("\"anlage.txt - Kestrom\"");
    EXPECT_NE(titled, std::string::npos) << shown;
    EXPECT_GT(titled, shown.find("Falscher Tokentyp"));
    EXPECT_NE(shown.find("Movena speichert keine Dateien"), std::string::npos);

    // Ctrl+S neither touched the layout file nor wrote any other beside it.
    EXPECT_EQ(ReadBytes(layout.string()), layoutText);
    EXPECT_EQ(fs::last_write_time(layout), layoutTime);
    for (const auto& entry : fs::directory_iterator(run.Folder())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "anlage.txt" || name == "movena" || name == "Movena.ini" ||
                    name == "Movena.ini.lock" || name.find("dump") == 0 ||
                    name.find("stamp") == 0 || name.find("sim") != std::string::npos)
            << name;
    }

    // The desk sent during the open and after it.
    const auto stamps = run.StampsInSimulatorTime();
    ASSERT_EQ(stamps.size(), 3u);
    int during = 0;
    int after = 0;
    for (const auto& packet : run.ReceivedPackets()) {
        if (packet.ms > stamps[0] && packet.ms < stamps[1]) ++during;
        if (packet.ms > stamps[1] && packet.ms < stamps[2]) ++after;
    }
    EXPECT_GT(during, 0);
    EXPECT_GE(after, 4);  // eight occupied slots, each refreshed every two seconds
}
