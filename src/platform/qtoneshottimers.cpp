// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtoneshottimers.h"

#include <QTimer>

QtOneShotTimers::QtOneShotTimers(std::function<void(int)> onTick, QObject* parent)
    : QObject(parent), onTick_(std::move(onTick)) {}

void QtOneShotTimers::Arm(int id, uint32_t ms) {
    QTimer*& timer = timers_[id];
    if (timer == nullptr) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this, id] { onTick_(id); });
    }
    timer->start(static_cast<int>(ms));  // restarting replaces a pending arm of the same id
}

void QtOneShotTimers::Cancel(int id) {
    const auto it = timers_.find(id);
    if (it != timers_.end()) it->second->stop();
}
