// SPDX-License-Identifier: GPL-3.0-or-later
// "Ansicht" → "Browser-Regler..." in the real program: what Enter does to the key, and who may
// read the profile that holds it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTcpServer>
#include <fstream>
#include <string>

#include "deskrun.h"

namespace {

using namespace std::chrono_literals;

const std::string Token = "5a1e0c3b9d7f4e2a8c6b0d1f3e5a7c9b";

quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Enter in the dialog pressed "Neuer Schlüssel": the key was replaced at once, and every open
// page and handed-out link got 403. Enter now closes the dialog; the button asks first, and
// Enter in that box answers "Nein". The profile holding the key, written for everyone to read
// by an older version, is the owner's alone from the start.
TEST(BrowserDialogRun, EnterReplacedTheKeyAndEveryoneCouldReadIt) {
    DeskRun run;
    const std::string device = run.StartSimulator();
    ASSERT_FALSE(device.empty());
    run.WriteProfile("[System]\nCommDevice=" + device + "\n[Web]\nEnabled=1\nPort=" +
                     std::to_string(FreePort()) + "\nToken=" + Token + "\n");
    ASSERT_EQ(::chmod(run.ProfilePath().c_str(), 0644), 0);
    const auto closed = run.Folder() / "closed.txt";
    const auto asked = run.Folder() / "asked.txt";
    const auto answered = run.Folder() / "answered.txt";
    // 32795: "Ansicht" → "Browser-Regler...".
    run.StartDesk("1500 command 32795;2000 key Return;2300 dump " + closed.string() +
                  ";2500 command 32795;3000 button Neuer Schlüssel;3300 dump " + asked.string() +
                  ";3500 key Return;3800 dump " + answered.string() +
                  ";4000 key Escape;4500 close");
    ASSERT_TRUE(run.Desk().Wait(60s));

    const auto read = [](const std::filesystem::path& path) {
        std::string text;
        WaitForFile(path, 1s);
        std::ifstream in(path);
        std::getline(in, text, '\0');
        return text;
    };
    const std::string afterEnter = read(closed);
    EXPECT_EQ(afterEnter.find("\"Browser-Regler\""), std::string::npos) << afterEnter;
    const std::string question = read(asked);
    EXPECT_NE(question.find("Alle geöffneten Seiten und verteilten Links hören auf zu gehen. "
                            "Neuen Schlüssel erzeugen?"),
              std::string::npos)
        << question;
    const std::string afterAnswer = read(answered);
    EXPECT_NE(afterAnswer.find("token=" + Token), std::string::npos) << afterAnswer;

    const std::string profile = run.ReadProfile();
    EXPECT_NE(profile.find("Token=" + Token + "\n"), std::string::npos) << profile;
    struct stat info {};
    ASSERT_EQ(::stat(run.ProfilePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

}  // namespace
