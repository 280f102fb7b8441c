// SPDX-License-Identifier: GPL-3.0-or-later
#include "shutdownsignals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cstdio>

namespace {
// The write end for the handler; a signal handler may do little more than write a byte.
int signalPipe[2] = {-1, -1};
volatile sig_atomic_t signalSeen = 0;

constexpr int EndSignals[] = {SIGTERM, SIGHUP, SIGINT};

void OnSignal(int number) {
    // The operator (or the system) insists: the first signal is still being dealt with, or the
    // program is stuck before it could be. End now, as the signal would without a handler.
    if (signalSeen != 0) ::_exit(128 + number);
    signalSeen = 1;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t ignored = ::write(signalPipe[1], &byte, 1);
}
}  // namespace

ShutdownSignals::ShutdownSignals(std::function<int()> endProgram, QObject* parent)
    : QObject(parent), endProgram_(std::move(endProgram)) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) {
        return;
    }
    // Every event loop of this thread watches the notifier, the nested ones of exec() included.
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });

    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Both handlers run one after the other, never one inside the other.
    for (int number : EndSignals) sigaddset(&action.sa_mask, number);
    action.sa_flags = SA_RESTART;
    for (int number : EndSignals) sigaction(number, &action, nullptr);
}

ShutdownSignals::~ShutdownSignals() {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    for (int number : EndSignals) sigaction(number, &action, nullptr);
    for (int& fd : signalPipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void ShutdownSignals::Drain() {
    char bytes[16];
    bool any = false;
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) any = true;
    if (!any) return;
    // No event loop is left to, and no window closed: an open box or dialog would hold the
    // program in its own loop. What remains of the process (windows, the display connection)
    // goes with it.
    const int status = endProgram_ ? endProgram_() : 0;
    std::fflush(nullptr);
    ::_exit(status);
}
