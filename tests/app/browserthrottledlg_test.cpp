// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "browserthrottledlg.h"
#include "qrcodeimage.h"

namespace {

TEST(QrCode, HasItsFinderPatternsAndQuietZone) {
    const QImage code = MakeQrCode("http://192.168.1.20:12080/?token=0123456789abcdef0123456789abcdef", 2);
    ASSERT_FALSE(code.isNull());
    EXPECT_EQ(code.width(), code.height());
    const int module = 2;
    // White quiet zone, then the top left finder's dark corner at module (4, 4).
    EXPECT_EQ(code.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(code.pixel(3 * module, 3 * module), qRgb(255, 255, 255));
    EXPECT_EQ(code.pixel(4 * module, 4 * module), qRgb(0, 0, 0));
    // The finder's white ring, then its dark centre.
    EXPECT_EQ(code.pixel(5 * module, 5 * module), qRgb(255, 255, 255));
    EXPECT_EQ(code.pixel(7 * module, 7 * module), qRgb(0, 0, 0));
    EXPECT_TRUE(MakeQrCode(QString(5000, 'x')).isNull());
}

// The dialog shows what the server says and asks it to switch and to make a new token.
TEST(BrowserThrottleDlg, ShowsTheAddressWithQrCodeAndSwitches) {
    bool on = false;
    int newTokens = 0;
    QString token = "aaaabbbbccccddddeeeeffff00001111";
    CBrowserThrottleDlg dialog({.Switch = [&](bool wanted) { return on = wanted; },
                                .NewToken = [&] { ++newTokens; token = "22223333444455556666777788889999"; },
                                .Address = [&] {
                                    return on ? "http://10.0.0.5:12080/?token=" + token : QString();
                                }});
    EXPECT_TRUE(dialog.ShownAddress().isEmpty());
    EXPECT_FALSE(dialog.ShowsQrCode());

    auto* enabled = dialog.findChild<QCheckBox*>();
    ASSERT_NE(enabled, nullptr);
    enabled->setChecked(true);
    EXPECT_TRUE(on);
    EXPECT_EQ(dialog.ShownAddress(), "http://10.0.0.5:12080/?token=aaaabbbbccccddddeeeeffff00001111");
    EXPECT_TRUE(dialog.ShowsQrCode());

    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == "Neuer Schlüssel") button->click();
    }
    EXPECT_EQ(newTokens, 1);
    EXPECT_TRUE(dialog.ShownAddress().endsWith("22223333444455556666777788889999"));

    enabled->setChecked(false);
    EXPECT_FALSE(on);
    EXPECT_TRUE(dialog.ShownAddress().isEmpty());
}

// The switch for clients without the token shows what the profile says, and its warning stands
// beside it in red.
TEST(BrowserThrottleDlg, LetsClientsInWithoutTheTokenWithAWarning) {
    bool without = false;
    CBrowserThrottleDlg dialog({.Switch = [](bool wanted) { return wanted; },
                                .NewToken = [] {},
                                .Address = [] { return QString("http://10.0.0.5:12080/?token=x"); },
                                .WithoutToken = [&] { return without; },
                                .SetWithoutToken = [&](bool wanted) { without = wanted; }});
    QCheckBox* box = nullptr;
    for (QCheckBox* each : dialog.findChildren<QCheckBox*>()) {
        if (each->text() == "Ohne Schlüssel (für JMRI-Programme)") box = each;
    }
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());
    box->setChecked(true);
    EXPECT_TRUE(without);
    auto* warning = dialog.findChild<QLabel*>("withoutTokenWarning");
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->text().startsWith("Ohne Schlüssel kann jeder"));
    warning->ensurePolished();
    EXPECT_EQ(warning->palette().color(warning->foregroundRole()), QColor(Qt::red));
    box->setChecked(false);
    EXPECT_FALSE(without);
}

}  // namespace
