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
    ::testing::Values(LookupCase{"LOK1.BMP", "LOK1", true}, LookupCase{"Lok1.bmp", "Lok1", true},
                      LookupCase{"Lok1.bmp", "LOK1", true}, LookupCase{"lok1.Bmp", "Lok1", true},
                      LookupCase{"BR 218.bmp", "br 218", true},
                      LookupCase{"Ölzug.bmp", "ÖLZUG", true}, LookupCase{".bmp", "", true},
                      LookupCase{"Lok1.bmp", "Lok2", false},
                      LookupCase{"Lok1.bmp.bak", "Lok1", false},
                      LookupCase{"Lok1.png", "Lok1", false},
                      LookupCase{"XLok1.bmp", "Lok1", false}));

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

}  // namespace
