// SPDX-License-Identifier: GPL-3.0-or-later
// What the operator reads about the program: the key list and the About box.
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest/QTest>

#include "aboutdlg.h"
#include "keylistdlg.h"

namespace {

QStringList Column(const QTableWidget& table, int column) {
    QStringList texts;
    for (int row = 0; row < table.rowCount(); ++row) texts << table.item(row, column)->text();
    return texts;
}

}  // namespace

// "Hilfe" offered only the About box: the desk's keys were nowhere to be read.
TEST(KeyList, ListsEveryDeskKeyAndFitsTheSmallestDesk) {
    CKeyListDlg dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "Tastenbelegung");
    const QStringList keys = Column(*dialog.Table(), 0);
    for (const char* key : {"1 … 8", "Tab", "V", "R", "L", "B", "Leertaste", "Pfeil hoch, Pfeil links",
                            "Pfeil runter, Pfeil rechts", "Bild hoch", "Bild runter", "Pos1",
                            "Ende", "Esc, Pause", "Strg+N", "Strg+O"}) {
        EXPECT_TRUE(keys.contains(QString::fromUtf8(key))) << key;
    }
    for (const QString& action : Column(*dialog.Table(), 1)) EXPECT_FALSE(action.isEmpty());
    // Every line shows at once, inside the desk's smallest window.
    EXPECT_FALSE(dialog.Table()->verticalScrollBar()->isVisible());
    EXPECT_FALSE(dialog.Table()->horizontalScrollBar()->isVisible());
    EXPECT_LE(dialog.width(), 640);
    EXPECT_LE(dialog.height(), 480);
}

// The About box named the station family but not the program's version or its profile, and
// its title ran two words together.
TEST(AboutBox, ShowsMovenaWithItsVersionAndWhereTheProfileLives) {
    CAboutDlg about;
    about.ProfilePath = QStringLiteral("/home/anna/.config/movena/Movena.ini");
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_EQ(about.windowTitle(), QString::fromUtf8("Über Movena"));
    const auto* program = about.findChild<QLabel*>(QStringLiteral("programName"));
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->text().startsWith(QStringLiteral("Movena 1.")));
    EXPECT_EQ(about.ShownProfileText(),
              QStringLiteral("Profil: /home/anna/.config/movena/Movena.ini"));
    EXPECT_EQ(about.ShownVersionText(), QString::fromUtf8(" Keine Verbindung zu Velmora..."));
    about.close();

    CAboutDlg withoutProfile;
    withoutProfile.show();
    EXPECT_TRUE(withoutProfile.ShownProfileText().startsWith(QStringLiteral("Kein Profil")));
}
