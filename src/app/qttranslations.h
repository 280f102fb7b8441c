// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QCoreApplication;
class QTranslator;

// Qt's own texts (the buttons of message boxes, the file dialogs, the standard context menus) in
// German, from the translations the distribution installs, so that they match the desk's own
// texts whatever language the session runs in. The translator belongs to the application; null
// when the translations are not installed, and Qt then speaks English.
QTranslator* InstallQtGermanTranslations(QCoreApplication& application);
