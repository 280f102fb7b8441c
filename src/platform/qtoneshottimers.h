// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>
#include <map>

#include "oneshottimers.h"

class QTimer;

// One-shot timers on the Qt event loop; each id owns one single-shot QTimer.
class QtOneShotTimers : public QObject, public OneShotTimers {
public:
    explicit QtOneShotTimers(std::function<void(int)> onTick, QObject* parent = nullptr);

    void Arm(int id, uint32_t ms) override;
    void Cancel(int id) override;

private:
    std::function<void(int)> onTick_;
    std::map<int, QTimer*> timers_;
};
