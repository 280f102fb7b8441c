// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "stationkind.h"
#include "stationprobe.h"

class CMovenaApp;
class MessageSink;
class QWidget;
class StationFamily;
class TickClock;
struct PortFailure;

// A station family and the port it hangs on, as the station dialog offers and returns them.
struct StationChoice {
    StationKind kind = StationKind::Velmora;
    std::string device;
    bool operator==(const StationChoice&) const = default;
};

// Which station the line speaks to, and the move to another one while the program runs.
//
// A try ("Verbindung testen") opens the chosen port on a channel of its own, on a thread of its
// own, and never the port the line holds: that one is asked through the line itself, or the
// operator is told that the line holds it. A switch stops the running locos on the old line
// first (a DCC-EX station never notices that a client went away), then the line's owner closes
// the old port and opens the new one between two of its tasks; the window thread hands this
// over and is told the outcome, it never waits for the wire.
class CStationSwitch {
public:
    using Answer = std::function<void(const StationProbe::Result&)>;

    CStationSwitch(CMovenaApp& app, MessageSink& messages, TickClock& clock);
    ~CStationSwitch();
    CStationSwitch(const CStationSwitch&) = delete;
    CStationSwitch& operator=(const CStationSwitch&) = delete;

    // Before the line is first opened: the profile's family goes on the line, the desk is told
    // its range.
    void ChooseAtStart();
    // The line was opened (or not) at start: the port it holds, the station pane.
    void NoteLineOpened(bool opened);

    // The family the line speaks and the port it holds, on the window thread.
    StationKind LineKind() const { return lineKind_; }
    const std::string& LineDevice() const { return lineDevice_; }
    // The family object on the line when it is not the line's own first family; null otherwise.
    StationFamily* LineFamily() const { return lineFamily_.get(); }
    // The profile's choice, as the dialog opens with it.
    StationChoice ProfileChoice() const;

    // "Optionen" → "Zentrale...": the dialog; OK switches when anything changed.
    void OnStationDialog(QWidget* parent);
    // Tries the choice and tells answer on the window thread; a newer try ends an older one.
    void Try(const StationChoice& choice, Answer answer);
    // Stores the choice in the profile and moves the line to it at once.
    void Apply(const StationChoice& choice);

private:
    void EndTry();
    void StoreInProfile(const StationChoice& choice);
    void StopRunningLocos();
    void TellDesk(const StationFamily& family);
    void Switched(const StationChoice& choice, std::shared_ptr<StationFamily> family, bool opened,
                  const PortFailure& failure, const std::string& portName, int baud);
    void Post(std::function<void()> call);

    CMovenaApp& app_;
    MessageSink& messages_;
    TickClock& clock_;
    StationKind lineKind_ = StationKind::Velmora;
    std::string lineDevice_;
    bool lineHoldsPort_ = false;
    // The family on the line when it is not the sender's own first family; a switch's new
    // family is held by its hand-over until it is on the line, then here.
    std::shared_ptr<StationFamily> lineFamily_;
    std::thread probe_;
    std::atomic<bool> cancelProbe_{false};
    // Results travel to the window thread through it; those still queued go with it.
    std::unique_ptr<QObject> deliveries_;
};
