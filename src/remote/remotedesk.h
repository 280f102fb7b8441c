// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "addressrange.h"
#include "desklistener.h"
#include "remoteloco.h"
#include "stationevent.h"

class CMovenaDoc;
class CThrottleDesk;
class RemoteClient;

// The session core the network front ends share: remote throttles acquire locos into the
// desk's panels by the desk's own pick rules, drive them through the desk, and are told of
// every change to a loco they hold, whatever made it. It knows no socket and no wire format;
// each front end speaks its protocol over a RemoteClient of its own.
//
// Rules:
// - Acquire: a loco that a panel drives already is shared with that panel, nothing changes;
//   otherwise it goes into the lowest empty panel as a pick in that panel's selector would
//   put it there. No free panel, an address the station family's range does not take for a
//   pick (1..98 on the first family, 1..10239 on DCC-EX) or a busy desk refuse with a reason.
// - Drive: step 0..14 (or a speed of the station's range), direction, light, the functions
//   the station carries, emergency stop, idle; each goes through the desk, which moves the
//   panel's slider and sends the slot as for its own keys.
// - Functions: a press switches a latching function over, and a momentary one (the roster
//   says which) on until its release.
// - Track power: switched through the desk where the station can; every client hears the
//   state the station reports.
// - Release: the loco stays in its panel with its state and the desk goes on refreshing it.
// - Busy: while a modal dialog owns the link the desk sends nothing; a pick and driving are
//   refused then, sharing a loco a panel drives and releasing are not. A stop of a held loco
//   (step 0, emergency stop, idle) is never refused: it goes out at once, as the desk's own
//   stop all does inside a dialog.
// - Dropped: a client whose peer went away without letting go stops the held locos that
//   nobody else drove since it last drove or took them; a loco someone else drives runs on.
//
// Everything runs on the window thread. The core must outlive its clients.
class CRemoteDesk : private DeskListener {
public:
    CRemoteDesk(CThrottleDesk& desk, const CMovenaDoc& doc);
    ~CRemoteDesk() override;
    CRemoteDesk(const CRemoteDesk&) = delete;
    CRemoteDesk& operator=(const CRemoteDesk&) = delete;

    // The listed locos by ascending address; a loco without a name is named by its address.
    std::vector<RosterEntry> Roster() const;
    // The address of the listed loco with exactly this name; the lowest one if names repeat.
    std::optional<int> AddressNamed(const std::string& name) const;

    // The station family's addresses.
    const AddressRange& Addresses() const;
    // Why an address a remote throttle names in its long or short form is refused; empty when
    // it is taken. The first family has no long addresses: its short ones are taken in either
    // form, as its phones always sent them. On a station with long addresses the form must
    // fit the number (short 1..127, long above), or the station would drive another decoder.
    std::string FormRefusal(int address, bool longForm) const;

    // A modal dialog holds the desk: remote throttles cannot acquire or drive now.
    bool Busy() const;
    // How the loco runs, if a panel drives it.
    std::optional<RemoteLoco> Loco(int address) const;
    // The panels that some client of this core holds a loco in, as a bit set (bit i: panel i).
    unsigned HeldPanels() const;
    int ClientCount() const { return static_cast<int>(clients_.size()); }

    // What the station carries: its top speed (14 or 126), its highest function (0: only the
    // light), whether it switches track power, and the power as it last reported it.
    int TopSpeed() const;
    int HighestFunction() const;
    bool SwitchesTrackPower() const;
    TrackPower Power() const;
    // Function n's label in the roster (F1..F28); empty when it has none.
    std::string FunctionLabel(int address, int function) const;
    // Whether the roster marks function n to act only while pressed.
    bool Momentary(int address, int function) const;

    // Switches track power for any remote throttle. Refused where the station cannot; switching
    // on is refused while a dialog holds the desk, switching off never is.
    RemoteOutcome SetTrackPower(bool on);

    // The operator's stop all, for any remote throttle: every occupied panel to step 0,
    // direction and light kept; it goes out also while a dialog holds the desk.
    RemoteOutcome StopAll();

    // The desk's panels may have changed without going out (a new document): compares and
    // reports as for any change.
    void Resynchronise();

    // Texts of the refusals, for front ends that check before asking.
    static std::string AddressRefusal(int address, const AddressRange& addresses);
    static std::string NoPanelRefusal();
    static std::string BusyRefusal();
    static std::string NotHeldRefusal(int address);
    static std::string PanelRefusal(int panel);
    static std::string DrivenElsewhereRefusal(int address, int panel);
    static std::string NoFunctionRefusal(int function);
    static std::string NoPowerRefusal();

private:
    friend class RemoteClient;

    void PanelChanged(int panel) override;
    void AllStopped() override;
    void PowerChanged() override;
    // The loco was driven by this client: it is the driver's again, and every other holder's
    // is driven elsewhere.
    void MarkDriven(int address, const RemoteClient* driver);
    void Attach(RemoteClient* client);
    void Detach(RemoteClient* client);
    bool Attached(const RemoteClient* client) const;
    int PanelOf(int address) const;
    int LowestEmptyPanel() const;
    // Compares every holding with the desk and tells its client what changed.
    void ReportChanges();

    CThrottleDesk& desk_;
    const CMovenaDoc& doc_;
    std::vector<RemoteClient*> clients_;
    // The client whose request the desk is carrying out: it is not told of its own change.
    RemoteClient* requesting_ = nullptr;
};
