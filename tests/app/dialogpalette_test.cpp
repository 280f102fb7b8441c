// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogpalette.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QtTest/QTest>

namespace {

// The desktop's dark theme for the length of one test.
class DarkTheme {
public:
    DarkTheme() : saved_(QApplication::palette()) {
        QPalette dark(QColor(40, 40, 40));
        QApplication::setPalette(dark);
        qApp->installEventFilter(&filter_);
    }
    ~DarkTheme() {
        qApp->removeEventFilter(&filter_);
        QApplication::setPalette(saved_);
    }

private:
    QPalette saved_;
    DialogPalette filter_;
};

const QColor Grey(192, 192, 192);

}  // namespace

// Under a dark desktop theme the dialogs' texts came out light on the grey.
TEST(DialogPalette, ADarkThemeGaveLightTextOnTheGreyDialogs) {
    DarkTheme theme;

    QMessageBox box(QMessageBox::Critical, "Movena Fehler", "Kann Schnittstelle COM3");
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    for (const QLabel* label : box.findChildren<QLabel*>()) {
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::black));
    }
    EXPECT_EQ(box.palette().color(QPalette::Window), Grey);
    EXPECT_EQ(box.grab().toImage().pixelColor(2, 2), Grey);

    // A dialog of any kind, built after the filter was installed, and its fields.
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel("Adresse", &dialog);
    auto* field = new QLineEdit("12", &dialog);
    layout->addWidget(label);
    layout->addWidget(field);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(field->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(field->palette().color(QPalette::Text), QColor(Qt::black));
}

TEST(DialogPalette, ADialogWithItsOwnPaletteKeepsIt) {
    DarkTheme theme;
    QDialog dialog;
    QPalette own;
    own.setColor(QPalette::Window, Qt::darkBlue);
    dialog.setPalette(own);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(Qt::darkBlue));
}
