// SPDX-License-Identifier: GPL-3.0-or-later
#include "picturelookup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

bool Touch(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

struct LookupCase {
    const char* onDisk;
    const char* asked;
    bool found;
};

class PictureLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(PictureLookup, FindsTheFileWithoutRegardToCase) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString images = root.path() + QStringLiteral("/images/");
    ASSERT_TRUE(QDir().mkpath(images));
    const QString onDisk = QString::fromUtf8(GetParam().onDisk);
    ASSERT_TRUE(Touch(images + onDisk));

    const QString found = FindPictureFile(images, QString::fromUtf8(GetParam().asked));
    if (GetParam().found)
        EXPECT_EQ(found, images + onDisk);
    else
        EXPECT_TRUE(found.isEmpty()) << found.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Names, PictureLookup,
    ::testing::Values(
        LookupCase{"LOK1.BMP", "LOK1", true}, LookupCase{"Lok1.bmp", "Lok1", true},
        LookupCase{"Lok1.bmp", "LOK1", true}, LookupCase{"lok1.Bmp", "Lok1", true},
        LookupCase{"BR 218.bmp", "br 218", true}, LookupCase{"Ölzug.bmp", "ÖLZUG", true},
        LookupCase{".bmp", "", true}, LookupCase{"Lok1.bmp", "Lok2", false},
        LookupCase{"Lok1.bmp.bak", "Lok1", false}, LookupCase{"Lok1.png", "Lok1", false},
        LookupCase{"XLok1.bmp", "Lok1", false},
        // A PNG or JPEG is named with its extension.
        LookupCase{"Lok1.png", "Lok1.png", true}, LookupCase{"LOK1.PNG", "lok1.png", true},
        LookupCase{"Lok1.jpg", "Lok1.JPG", true}, LookupCase{"Lok1.jpeg", "Lok1.jpeg", true},
        LookupCase{"Lok1.jpeg", "Lok1.jpg", false}, LookupCase{"Lok1.gif", "Lok1.gif", false},
        LookupCase{"Lok1.bmp", "Lok1.bmp", false}));

TEST(PictureLookupSafety, ExactNameWinsAndFoldersAreNeverLeft) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString images = root.path() + QStringLiteral("/images/");
    ASSERT_TRUE(QDir().mkpath(images + QStringLiteral("Sub.bmp")));
    ASSERT_TRUE(Touch(images + QStringLiteral("E94.BMP")));
    ASSERT_TRUE(Touch(images + QStringLiteral("e94.bmp")));
    ASSERT_TRUE(Touch(root.path() + QStringLiteral("/outside.bmp")));
    ASSERT_TRUE(Touch(images + QStringLiteral("inner.bmp")));

    EXPECT_EQ(FindPictureFile(images, QStringLiteral("E94")), images + QStringLiteral("E94.BMP"));
    // A folder is no picture.
    EXPECT_TRUE(FindPictureFile(images, QStringLiteral("Sub")).isEmpty());
    EXPECT_TRUE(FindPictureFile(images, QStringLiteral("../outside")).isEmpty());
    EXPECT_TRUE(FindPictureFile(images, QStringLiteral("Sub.bmp/../inner")).isEmpty());
    EXPECT_TRUE(FindPictureFile(root.path() + QStringLiteral("/missing/"), QStringLiteral("E94"))
                    .isEmpty());
}

// A name that worked before finds the same file: a bitmap named after the whole name comes first.
TEST(PictureLookupSafety, ABitmapOfTheWholeNameStillWins) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString images = root.path() + QStringLiteral("/");
    ASSERT_TRUE(Touch(images + QStringLiteral("E94.png.BMP")));
    ASSERT_TRUE(Touch(images + QStringLiteral("E94.png")));
    EXPECT_EQ(FindPictureFile(images, QStringLiteral("E94.png")),
              images + QStringLiteral("E94.png.BMP"));
    EXPECT_TRUE(FindPictureFile(images, QStringLiteral("../images/E94.png")).isEmpty());
}

// A picked file becomes the name that finds it, and only a file the lookup can reach is taken.
TEST(PictureChoiceTest, APickedFileBecomesTheNameThatFindsIt) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString images = root.path() + QStringLiteral("/images/");
    ASSERT_TRUE(QDir().mkpath(images + QStringLiteral("sub")));
    for (const char* name : {"BR 218.bmp", "E94.PNG", "V100.jpeg", "notes.txt", "Lok.bmp",
                             "LOK.BMP", "sub/inner.png"}) {
        ASSERT_TRUE(Touch(images + QString::fromUtf8(name)));
    }
    ASSERT_TRUE(Touch(root.path() + QStringLiteral("/outside.png")));
    using Result = PictureChoice::Result;
    const struct {
        QString file;
        Result outcome;
        const char* name;
    } cases[] = {
        {images + "BR 218.bmp", Result::Taken, "BR 218"},
        {images + "E94.PNG", Result::Taken, "E94.PNG"},
        {images + "V100.jpeg", Result::Taken, "V100.jpeg"},
        // Through a detour, still the images folder.
        {images + "sub/../V100.jpeg", Result::Taken, "V100.jpeg"},
        {images + "notes.txt", Result::Unsupported, ""},
        {images + "sub/inner.png", Result::Outside, ""},
        {root.path() + "/outside.png", Result::Outside, ""},
        // "LOK" + ".BMP" is found before "Lok.bmp" for the name "LOK"; "Lok" finds "LOK.BMP".
        {images + "LOK.BMP", Result::Taken, "LOK"},
        {images + "Lok.bmp", Result::Ambiguous, "Lok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const PictureChoice choice = PictureNameForFile(images, c.file);
        EXPECT_EQ(choice.Outcome, c.outcome);
        if (c.outcome == Result::Taken) {
            EXPECT_EQ(choice.Name.toStdString(), c.name);
        }
    }
    EXPECT_EQ(
        PictureNameForFile(root.path() + QStringLiteral("/missing/"), images + "E94.PNG").Outcome,
        Result::Outside);
}

}  // namespace
