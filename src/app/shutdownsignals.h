// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// Ends the program on SIGTERM, SIGHUP and SIGINT (a shutdown, a closed terminal, Ctrl+C) at any
// moment: from whatever event loop runs at the time, the main window's or that of the splash
// screen, a message box or any modal dialog, so no open box can keep the program alive. The
// first signal runs `endProgram`, which saves what must be saved and returns the exit status,
// and the process ends with that status. A second signal that comes before that ends the
// process at once.
class ShutdownSignals : public QObject {
public:
    explicit ShutdownSignals(std::function<int()> endProgram, QObject* parent = nullptr);
    ~ShutdownSignals() override;

private:
    void Drain();

    std::function<int()> endProgram_;
    QSocketNotifier* notifier_ = nullptr;
};
