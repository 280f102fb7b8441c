#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// Turns SIGTERM, SIGHUP and SIGINT into a call on the event loop, so a shutdown, a closed
// terminal or Ctrl+C ends the program the same way as closing its window: roster saved.
class ShutdownSignals : public QObject {
public:
    explicit ShutdownSignals(std::function<void()> onShutdown, QObject* parent = nullptr);
    ~ShutdownSignals() override;

private:
    void Drain();

    std::function<void()> onShutdown_;
    QSocketNotifier* notifier_ = nullptr;
};
