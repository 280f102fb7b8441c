// SPDX-License-Identifier: GPL-3.0-or-later
// A Batch reads the file once and writes it once, and gives the same bytes as single calls.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "profile.h"
#include "tempfolder.h"

namespace {

using namespace std::string_literals;

struct Step {
    enum Kind { String, Int, DeleteKey, DeleteSection } kind;
    std::string section;
    std::string key;
    std::string value;
    int number = 0;
};

std::string Formatted(const char* pattern, int n) {
    char text[32];
    std::snprintf(text, sizeof text, pattern, n);
    return text;
}

// The document's close sequence for a few addresses, after changes that would move a file from
// one encoding to another half way if the file did not keep the encoding it was read in.
std::vector<Step> CloseSequence() {
    std::vector<Step> steps = {
        {Step::DeleteKey, "S", "A", ""},  // the last UTF-8 line goes
        {Step::String, "S", "C", "Grüße"},
        {Step::String, "S", "D", "Ã¼"},  // "Ã¼" in 1252 is UTF-8 "ü"
        {Step::String, "S", "E", "Bär"},
    };
    for (int slot = 1; slot <= 8; ++slot) {
        steps.push_back({Step::Int, "LastSelection", Formatted("Loc%d", slot), "", slot * 7});
    }
    for (int address = 1; address <= 4; ++address) {
        const std::string section = Formatted("LocDef_%02d", address);
        steps.push_back({Step::DeleteKey, section, "Name", ""});
        steps.push_back({Step::DeleteKey, section, "Bitmap", ""});
        for (int step = 0; step <= 14; ++step) {
            steps.push_back({Step::DeleteKey, section, Formatted("SpeedStep_%d", step), ""});
        }
    }
    const struct {
        int address;
        const char* name;
    } kDefinitions[] = {
        {4, "V 100"},
        {1, "Glückszug\nzwei"},
        {3, "Łódź"},
    };
    for (const auto& d : kDefinitions) {
        const std::string section = Formatted("LocDef_%02d", d.address);
        steps.push_back({Step::String, section, "Name", d.name});
        steps.push_back({Step::String, section, "Bitmap", "lok"});
        for (int step = 0; step <= 14; ++step) {
            steps.push_back(
                {Step::Int, section, Formatted("SpeedStep_%d", step), "", step * 10 + d.address});
        }
    }
    steps.push_back({Step::DeleteSection, "Recent File List", "", ""});
    steps.push_back({Step::String, "Recent File List", "File1", "/home/bahn/anlage.txt"});
    steps.push_back({Step::String, "Neu", "K", "v"});
    steps.push_back({Step::DeleteSection, "neu", "", ""});
    return steps;
}

// Runs the steps and gives what reads in between saw (a Batch reads from memory, single calls
// from the file: both must see the same).
std::vector<std::string> RunSteps(Profile& profile, const std::vector<Step>& steps) {
    std::vector<std::string> seen;
    for (const Step& s : steps) {
        switch (s.kind) {
            case Step::String:
                profile.WriteProfileString(s.section, s.key.c_str(), s.value.c_str());
                break;
            case Step::Int:
                profile.WriteProfileInt(s.section, s.key, s.number);
                break;
            case Step::DeleteKey:
                profile.WriteProfileString(s.section, s.key.c_str(), nullptr);
                break;
            case Step::DeleteSection:
                profile.WriteProfileString(s.section, nullptr, nullptr);
                break;
        }
        seen.push_back(profile.GetProfileString(s.section, "Name", "<none>"));
        seen.push_back(profile.GetProfileString(s.section, s.key, "<none>"));
        seen.push_back(profile.GetProfileString("S", "B", "<none>"));
    }
    return seen;
}

struct StartFile {
    const char* name;
    std::string bytes;  // "<missing>": no file
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const StartFile& c, std::ostream* out) { *out << c.name; }

class ProfileBatchTest : public ::testing::TestWithParam<StartFile> {
protected:
    TempFolder folder_;
};

TEST_P(ProfileBatchTest, BatchGivesTheBytesOfTheSingleCalls) {
    const std::string single = folder_.File("single.ini");
    const std::string batched = folder_.File("batched.ini");
    if (GetParam().bytes != "<missing>") {
        WriteBytes(single, GetParam().bytes);
        WriteBytes(batched, GetParam().bytes);
    }
    const std::vector<Step> steps = CloseSequence();
    Profile one(single);
    const std::vector<std::string> seenOne = RunSteps(one, steps);
    Profile all(batched);
    {
        Profile::Batch batch(all);
        EXPECT_EQ(RunSteps(all, steps), seenOne);
        EXPECT_TRUE(batch.Commit());
    }
    EXPECT_EQ(ReadBytes(batched), ReadBytes(single));
    EXPECT_FALSE(one.TakeWriteFailure());
    EXPECT_FALSE(all.TakeWriteFailure());
}

const StartFile kStartFiles[] = {
    {"Missing", "<missing>"},
    {"Utf8WithAStray1252Line",
     "[S]\nA=Grüße\nB=Gr\xFC\xDF"
     "e\n"},
    {"Windows",
     "[System]\r\nCommNr=2\r\n\r\n[LocDef_01]\r\nName=M\xE4rklin\r\nBitmap=m\r\nSpeedStep_3=30\r\n"
     "; Kommentar\r\n[LocDef_02]\r\nName=Zweite\r\n[Recent File List]\r\nFile1=C:\\a.txt\r\n"
     "File2=C:\\b.txt\r\n[Settings]\r\nPreviewPages=0"},
    {"Utf8WithMark", "\xEF\xBB\xBF[LocDef_03]\nName=Bär\nBitmap=b\n"},
    {"MixedEndsAndGarbage",
     "garbage\r\n[LocDef_04]\nName=x\r\n\x00\xFF\n[S]\r\nA=1\r\nno equals\nB=2\r"s},
};

INSTANTIATE_TEST_SUITE_P(Files, ProfileBatchTest, ::testing::ValuesIn(kStartFiles),
                         [](const auto& param) { return std::string(param.param.name); });

// Several keys of one section in one call: the bytes of one write each, whatever the file held
// (the section there or not, a key there in another case, a key given twice, a line break in a
// value); a key the file cannot hold is left out and the call says so.
TEST_P(ProfileBatchTest, KeysOfASectionInOneCallGiveTheBytesOfOneWriteEach) {
    const std::string single = folder_.File("single.ini");
    const std::string together = folder_.File("together.ini");
    if (GetParam().bytes != "<missing>") {
        WriteBytes(single, GetParam().bytes);
        WriteBytes(together, GetParam().bytes);
    }
    const std::vector<std::pair<std::string_view, std::string>> keys = {
        {"name", "Neuer Name"}, {"SpeedStep_9", "90"}, {"Bitmap", "zwei\nZeilen"},
        {"bad=key", "x"},       {"SpeedStep_9", "91"}, {" Braking ", "12"},
    };
    Profile one(single);
    Profile all(together);
    for (const char* section : {"LocDef_01", "S", "Neu"}) {
        bool each = true;
        for (const auto& [key, value] : keys) {
            each &= one.WriteProfileString(section, std::string(key).c_str(), value);
        }
        EXPECT_FALSE(each);
        EXPECT_FALSE(all.WriteProfileKeys(section, keys)) << section;
        EXPECT_EQ(ReadBytes(together), ReadBytes(single)) << section;
    }
    EXPECT_TRUE(all.WriteProfileKeys("Neu", {{"Ohne", "Fehler"}}));
}

ino_t InodeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(ProfileBatchOnceTest, FileIsWrittenOnlyWhenTheOutermostBatchEnds) {
    TempFolder folder;
    const std::string path = folder.File("Movena.ini");
    const std::string original = "[System]\nCommNr=1\n";
    WriteBytes(path, original);
    const ino_t before = InodeOf(path);
    Profile profile(path);
    {
        Profile::Batch outer(profile);
        {
            Profile::Batch inner(profile);
            EXPECT_TRUE(profile.WriteProfileInt("System", "CommNr", 2));
            EXPECT_TRUE(profile.WriteProfileString("LocDef_01", "Name", "V 200"));
        }
        EXPECT_EQ(ReadBytes(path), original);
        EXPECT_EQ(InodeOf(path), before);
        // Reads inside see the pending writes.
        EXPECT_EQ(profile.GetProfileInt("System", "CommNr", 1), 2);
        EXPECT_EQ(profile.GetProfileString("locdef_01", "NAME", ""), "V 200");

        EXPECT_TRUE(outer.Commit());
        EXPECT_EQ(ReadBytes(path), "[System]\nCommNr=2\n\n[LocDef_01]\nName=V 200\n");
        WriteBytes(path, "edited by hand\n");
    }
    // The committed Batch does not write a second time when it goes out of scope.
    EXPECT_EQ(ReadBytes(path), "edited by hand\n");
}

}  // namespace
