// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QCoreApplication;
class QTranslator;

// Qt's own texts (the buttons of message boxes, the file dialogs, the standard context menus) in
// German, from the translations the distribution installs, so that they match the desk's own
// texts whatever language the session runs in. False when they are not installed; Qt then
// speaks English.
bool InstallQtGermanTranslations(QCoreApplication& application);
