#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

#include "movenaapp.h"
#include "programfolder.h"
#include "qtmessagesink.h"
#include "scriptedrun.h"
#include "shutdownsignals.h"
#include "steadytickclock.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    SteadyTickClock clock;
    QtMessageSink messages;
    CMovenaApp app(clock, messages);
    app.LocateProfile(ExecutablePath());

    QMainWindow frame;
    ScriptedRun script([&](int id) { if (id == 57664) app.OnAppAbout(&frame); },
                       [&frame]() -> QWidget* { return &frame; });
    script.StartFromEnvironment();
    QMenu* help = frame.menuBar()->addMenu(QString::fromUtf8("&Hilfe"));
    QAction* about = help->addAction(QString::fromUtf8("&Über Movena..."));
    QObject::connect(about, &QAction::triggered, &frame, [&] { app.OnAppAbout(&frame); });
    frame.setGeometry(0, 0, 640, 480);
    frame.show();
    app.OpenLink();

    ShutdownSignals shutdown([&frame] { frame.close(); });
    return qapp.exec();
}
