// SPDX-License-Identifier: GPL-3.0-or-later
#include "qttranslations.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

// The buttons of message boxes and the file dialogs spoke English beside a German desk.
TEST(QtTranslations, MessageBoxButtonsAndFileDialogsSpokeEnglish) {
    QTranslator* translator = InstallQtGermanTranslations(*qApp);
    ASSERT_NE(translator, nullptr) << "Qt's German translations (qt6-translations-l10n) missing";
    QMessageBox box(QMessageBox::Question, "Movena", "Änderungen speichern ?",
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "Abbrechen");
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), "Ja");
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), "Nein");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:").remove('&'),
              "Dateiname:");
    QCoreApplication::removeTranslator(translator);
    delete translator;
}
