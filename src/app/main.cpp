// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "desktemplate.h"
#include "handcontrollerset.h"
#include "mainframe.h"
#include "movenaapp.h"
#include "programfolder.h"
#include "qtmessagesink.h"
#include "qttranslations.h"
#include "scriptedrun.h"
#include "shutdownsignals.h"
#include "steadytickclock.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    InstallQtGermanTranslations(qapp);
    SteadyTickClock clock;
    QtMessageSink messages;
    CMovenaApp app(clock, messages);
    // One gameport and one card object for the whole run, there before start-up.
    HandControllerSet controllers(clock);
    app.Controllers = &controllers;

    auto frame = [&app]() -> QWidget* {
        return app.DocTemplate() ? app.DocTemplate()->Frame() : nullptr;
    };
    // A signal ends the program from wherever it is, the roster saved first.
    ShutdownSignals shutdown([&app] { return app.OnShutdownSignal(); });
    ScriptedRun script(
        [&app](int id) {
            // Before the main window exists (a step timed from the start) there is no menu yet.
            if (app.DocTemplate() == nullptr || app.DocTemplate()->Frame() == nullptr) return;
            if (QAction* action = app.DocTemplate()->Frame()->CommandAction(id)) action->trigger();
        },
        frame);

    script.StartFromEnvironment(ScriptedRun::Phase::ProgramStart);
    // Only a second desk on the same profile stops here; it has told the operator why.
    if (app.InitInstance(ExecutablePath(), [&script] {
            script.StartFromEnvironment(ScriptedRun::Phase::MainWindowUp);
        }) == 0) {
        return 1;
    }
    return qapp.exec();
}
