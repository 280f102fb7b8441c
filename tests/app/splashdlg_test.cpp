// SPDX-License-Identifier: GPL-3.0-or-later
#include "splashdlg.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <QtTest/QTest>

#include "logobutton.h"

namespace {

// Long enough that only a key can end the splash within a test.
constexpr int NoTimeoutMs = 60000;
// What the run returns when the key did not end it.
constexpr int KeyIgnored = 99;

int RunWithKey(CSplashDlg& splash, Qt::Key key) {
    QTimer::singleShot(5000, &splash, [&splash] { splash.done(KeyIgnored); });
    QTimer::singleShot(0, &splash, [&splash, key] {
        // The key reaches the widget with the focus, the logo, and passes on to the dialog.
        QWidget* target = splash.focusWidget() != nullptr ? splash.focusWidget() : &splash;
        QTest::keyClick(target, key);
    });
    return splash.exec();
}

}  // namespace

TEST(SplashDlg, ShowsForThreeSecondsByDefault) {
    CSplashDlg splash;
    EXPECT_EQ(splash.DurationMs(), 3000);
    EXPECT_TRUE(splash.isModal());
}

TEST(SplashDlg, EndsByItselfWithOk) {
    CSplashDlg splash(20);
    EXPECT_EQ(splash.exec(), QDialog::Accepted);
}

TEST(SplashDlg, EnterEndsItWithOkAndEscapeWithCancel) {
    CSplashDlg enter(NoTimeoutMs);
    EXPECT_EQ(RunWithKey(enter, Qt::Key_Return), QDialog::Accepted);
    CSplashDlg escape(NoTimeoutMs);
    EXPECT_EQ(RunWithKey(escape, Qt::Key_Escape), QDialog::Rejected);
}

TEST(SplashDlg, TimerOfAnEarlyEndedSplashChangesNothing) {
    CSplashDlg splash(30);
    int finishes = 0;
    QObject::connect(&splash, &QDialog::finished, [&finishes] { ++finishes; });
    EXPECT_EQ(RunWithKey(splash, Qt::Key_Escape), QDialog::Rejected);
    QTest::qWait(100);
    EXPECT_EQ(splash.result(), QDialog::Rejected);
    EXPECT_EQ(finishes, 1);
}

TEST(SplashDlg, ClickOnTheLogoDoesNothing) {
    CSplashDlg splash(NoTimeoutMs);
    splash.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    QTest::mouseClick(splash.LogoButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(splash.isVisible());
    EXPECT_EQ(splash.result(), 0);
    splash.reject();
}

TEST(SplashDlg, LogoSitsCentredAtTheTopWithTheNameBelow) {
    EXPECT_EQ(LogoOrigin(168, 150), QPoint(9, 0));
    EXPECT_EQ(LogoOrigin(151, 150), QPoint(0, 0));
    // A button narrower than the logo: the halving truncates toward zero.
    EXPECT_EQ(LogoOrigin(147, 150), QPoint(-1, 0));
    EXPECT_EQ(CaptionAnchor(168), QPoint(84, 54));

    CSplashDlg splash(NoTimeoutMs);
    const QRect logo = splash.LogoButton()->geometry();
    EXPECT_TRUE(splash.rect().contains(logo));
    EXPECT_GE(logo.width(), 150);
    // The button holds the logo and, below it, the name in the dialog's font.
    EXPECT_GE(logo.height(), CLogoButton::CaptionTop + QFontMetrics(splash.font()).height() - 2);
}

TEST(SplashDlg, PaintsTheLogoPicture) {
    CSplashDlg splash(NoTimeoutMs);
    const QPixmap logo = CLogoButton::LoadLogo();
    ASSERT_EQ(logo.size(), QSize(150, 49));
    const QImage expected = logo.toImage().convertToFormat(QImage::Format_RGB32);
    const QImage painted =
        splash.LogoButton()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint origin = LogoOrigin(splash.LogoButton()->width(), logo.width());
    for (QPoint p : {QPoint(10, 10), QPoint(75, 24), QPoint(140, 40)})
        EXPECT_EQ(painted.pixel(origin + p), expected.pixel(p)) << p.x() << "," << p.y();
}
