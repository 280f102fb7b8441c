// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "browserthrottledlg.h"
#include "qrcodeimage.h"

namespace {

QPushButton* ButtonWithText(QWidget& parent, const QString& text) {
    for (QPushButton* button : parent.findChildren<QPushButton*>()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

// Answers the next box that opens, as the operator would: a key (Return, Escape) or a click on
// one of its buttons. Keeps the box's question.
class BoxAnswer {
public:
    explicit BoxAnswer(Qt::Key key) : key_(key) { Arm(); }
    explicit BoxAnswer(QMessageBox::StandardButton button) : button_(button) { Arm(); }
    QString question;

private:
    void Arm() {
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            question = box->text();
            if (button_ == QMessageBox::NoButton) {
                QTest::keyClick(box, key_);
            } else if (QAbstractButton* button = box->button(button_)) {
                button->click();
            }
        });
    }
    Qt::Key key_ = Qt::Key_unknown;
    QMessageBox::StandardButton button_ = QMessageBox::NoButton;
};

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

    {
        const BoxAnswer yes(QMessageBox::Yes);
        ButtonWithText(dialog, "Neuer Schlüssel")->click();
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

// Enter pressed "Neuer Schlüssel": the key was replaced at once and every page and handed-out
// link was cut off. Enter now closes the dialog, and a new key needs a "Ja" to a question whose
// default is "Nein".
TEST(BrowserThrottleDlg, EnterMadeANewKeyAndCutOffEveryGuest) {
    int newTokens = 0;
    CBrowserThrottleDlg dialog({.Switch = [](bool wanted) { return wanted; },
                                .NewToken = [&] { ++newTokens; },
                                .Address = [] { return QString("http://10.0.0.5/?token=k"); }});
    QPushButton* newToken = ButtonWithText(dialog, "Neuer Schlüssel");
    ASSERT_NE(newToken, nullptr);
    for (QWidget* focus : {static_cast<QWidget*>(&dialog), static_cast<QWidget*>(newToken)}) {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        focus->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(newTokens, 0);
    }

    dialog.show();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        const BoxAnswer answer(key);
        newToken->click();
        EXPECT_EQ(answer.question,
                  "Alle geöffneten Seiten und verteilten Links hören auf zu gehen. Neuen "
                  "Schlüssel erzeugen?");
        EXPECT_EQ(newTokens, 0) << key;
        EXPECT_TRUE(dialog.isVisible());
    }
}

}  // namespace
