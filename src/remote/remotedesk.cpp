// SPDX-License-Identifier: GPL-3.0-or-later
#include "remotedesk.h"

#include <algorithm>

#include "movenadoc.h"
#include "pickrefusal.h"
#include "remoteclient.h"
#include "remoteobserver.h"
#include "throttledesk.h"

CRemoteDesk::CRemoteDesk(CThrottleDesk& desk, const CMovenaDoc& doc) : desk_(desk), doc_(doc) {
    desk_.AddListener(this);
}

CRemoteDesk::~CRemoteDesk() { desk_.RemoveListener(this); }

std::vector<RosterEntry> CRemoteDesk::Roster() const {
    std::vector<int> listed(doc_.DefinedAddresses.begin(), doc_.DefinedAddresses.end());
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    std::vector<RosterEntry> roster;
    for (int a : listed) {
        if (!Addresses().Holds(a)) continue;
        const std::string& name = doc_.Definition(a).Name;
        roster.push_back({a, name.empty() ? "Lok " + std::to_string(a) : name,
                          Addresses().IsLong(a)});
    }
    return roster;
}

std::optional<int> CRemoteDesk::AddressNamed(const std::string& name) const {
    for (const RosterEntry& entry : Roster()) {
        if (entry.Name == name) return entry.Address;
    }
    return std::nullopt;
}

const AddressRange& CRemoteDesk::Addresses() const { return doc_.Addresses(); }

std::string CRemoteDesk::FormRefusal(int address, bool longForm) const {
    const AddressRange& range = Addresses();
    if (!range.TakesNew(address)) {
        if (longForm && !range.HasLongAddresses() &&
            address > AddressRange::HighestShortAddress) {
            return "Lange Adresse " + std::to_string(address) +
                   ": diese Zentrale fährt nur kurze Adressen von " + std::to_string(range.First) +
                   " bis " + std::to_string(range.LastNew) + ".";
        }
        return AddressRefusal(address, range);
    }
    if (!range.HasLongAddresses() || longForm == range.IsLong(address)) return {};
    const std::string number = std::to_string(address);
    const std::string lastShort = std::to_string(range.LastShort);
    if (longForm) {
        return "L" + number + " ist keine lange Adresse: 1 bis " + lastShort +
               " fährt die Zentrale als kurze Adresse (S" + number + ").";
    }
    return "S" + number + " ist keine kurze Adresse: kurze Adressen gehen bis " + lastShort +
           ", " + number + " ist lang (L" + number + ").";
}

bool CRemoteDesk::Busy() const { return !desk_.SendingEnabled(); }

std::optional<RemoteLoco> CRemoteDesk::Loco(int address) const {
    const int panel = PanelOf(address);
    if (panel < 0) return std::nullopt;
    // A remote throttle's slider shows what was asked for; with momentum the loco walks
    // towards it, so the target, not the step reached, is what the holders are told.
    const DriveState target = desk_.Target(panel);
    RemoteLoco loco{address, panel, CThrottleDesk::LimitStep(target.Step), target.Direction == 1,
                    doc_.Slots[panel].Headlight == 1};
    if (desk_.TopSpeed() > CThrottleDesk::MaxSpeedStep) loco.FineSpeed = desk_.TargetSpeed(panel);
    for (int n = 1; n <= HighestFunction(); ++n) {
        if (desk_.Function(panel, n)) loco.Functions |= 1u << n;
    }
    return loco;
}

int CRemoteDesk::TopSpeed() const { return desk_.TopSpeed(); }

int CRemoteDesk::HighestFunction() const {
    return std::min(desk_.HighestFunction(), CMovenaDoc::HighestFunction);
}

bool CRemoteDesk::SwitchesTrackPower() const { return desk_.SwitchesTrackPower(); }

TrackPower CRemoteDesk::Power() const { return desk_.Power(); }

std::string CRemoteDesk::FunctionLabel(int address, int function) const {
    if (function < 1 || function > CMovenaDoc::HighestFunction) return {};
    return doc_.Definition(address).FunctionLabels[function];
}

bool CRemoteDesk::Momentary(int address, int function) const {
    if (function < 1 || function > 31) return false;
    return (doc_.Definition(address).MomentaryFunctions >> function & 1u) != 0;
}

RemoteOutcome CRemoteDesk::SetTrackPower(bool on) {
    if (!SwitchesTrackPower()) return RemoteOutcome::Refused(NoPowerRefusal());
    // Switching off stops everything on the track, which must never wait for a dialog.
    if (on && Busy()) return RemoteOutcome::Refused(BusyRefusal());
    desk_.SetTrackPower(on);
    return {};
}

unsigned CRemoteDesk::HeldPanels() const {
    unsigned panels = 0;
    for (const RemoteClient* client : clients_) {
        for (const auto& [address, holding] : client->held_) {
            const int panel = PanelOf(address);
            if (panel >= 0) panels |= 1U << panel;
        }
    }
    return panels;
}

RemoteOutcome CRemoteDesk::StopAll() {
    if (!desk_.StopAll()) return RemoteOutcome::Refused(BusyRefusal());
    return {};
}

void CRemoteDesk::Resynchronise() { ReportChanges(); }

std::string CRemoteDesk::AddressRefusal(int address, const AddressRange& addresses) {
    return "Lokadresse " + std::to_string(address) + " gibt es hier nicht: gültig sind " +
           std::to_string(addresses.First) + " bis " + std::to_string(addresses.LastNew) + ".";
}

std::string CRemoteDesk::NoPanelRefusal() {
    return "Kein Regler frei: alle " + std::to_string(CThrottleDesk::PanelCount) +
           " Regler des Pults fahren schon eine Lok.";
}

std::string CRemoteDesk::BusyRefusal() {
    return "Das Pult ist gerade belegt (ein Dialog ist offen). Bitte gleich noch einmal.";
}

std::string CRemoteDesk::NotHeldRefusal(int address) {
    return "Lok " + std::to_string(address) + " ist diesem Regler nicht zugeteilt.";
}

std::string CRemoteDesk::PanelRefusal(int panel) {
    return "Regler " + std::to_string(panel + 1) + " gibt es nicht: das Pult hat die Regler 1 bis " +
           std::to_string(CThrottleDesk::PanelCount) + ".";
}

std::string CRemoteDesk::DrivenElsewhereRefusal(int address, int panel) {
    return DrivenElsewhereText(address, panel);
}

std::string CRemoteDesk::NoFunctionRefusal(int function) {
    return "F" + std::to_string(function) + " gibt es an dieser Zentrale nicht.";
}

std::string CRemoteDesk::NoPowerRefusal() {
    return "Diese Zentrale schaltet keine Gleisspannung.";
}

void CRemoteDesk::PanelChanged(int) { ReportChanges(); }

void CRemoteDesk::PowerChanged() {
    const std::vector<RemoteClient*> clients = clients_;
    for (RemoteClient* client : clients) {
        if (Attached(client) && client->observer_ != nullptr) client->observer_->PowerChanged();
    }
}

void CRemoteDesk::AllStopped() {
    // A client may go away while it is told (never from inside the call, but a copy keeps the
    // walk safe should one detach another).
    const std::vector<RemoteClient*> clients = clients_;
    for (RemoteClient* client : clients) {
        if (Attached(client) && client->observer_ != nullptr) client->observer_->DeskStoppedAll();
    }
}

void CRemoteDesk::MarkDriven(int address, const RemoteClient* driver) {
    const std::optional<RemoteLoco> now = Loco(address);
    for (RemoteClient* client : clients_) {
        const auto holding = client->held_.find(address);
        if (holding == client->held_.end()) continue;
        holding->second.drivenElsewhere = client != driver;
        // A target the momentum does not reach at once goes out with the walk's first step;
        // the driver knows it already, so that step is not someone else's change.
        if (client == driver && now) holding->second.seen = *now;
    }
}

void CRemoteDesk::Attach(RemoteClient* client) { clients_.push_back(client); }

void CRemoteDesk::Detach(RemoteClient* client) {
    std::erase(clients_, client);
    if (requesting_ == client) requesting_ = nullptr;
}

bool CRemoteDesk::Attached(const RemoteClient* client) const {
    return std::find(clients_.begin(), clients_.end(), client) != clients_.end();
}

int CRemoteDesk::PanelOf(int address) const {
    if (!Addresses().Holds(address)) return -1;
    for (int k = 0; k < CThrottleDesk::PanelCount; ++k) {
        if (doc_.Slots[k].Address == address) return k;
    }
    return -1;
}

int CRemoteDesk::LowestEmptyPanel() const {
    for (int k = 0; k < CThrottleDesk::PanelCount; ++k) {
        if (!doc_.Slots[k].Occupied()) return k;
    }
    return -1;
}

void CRemoteDesk::ReportChanges() {
    struct Report {
        RemoteClient* client;
        std::optional<RemoteLoco> changed;  // empty: the loco was lost
        int address;
    };
    // Everything is compared first and told afterwards, so no observer sees a half-updated
    // core.
    std::vector<Report> reports;
    for (RemoteClient* client : clients_) {
        for (auto it = client->held_.begin(); it != client->held_.end();) {
            const int address = it->first;
            const std::optional<RemoteLoco> now = Loco(address);
            if (!now) {
                it = client->held_.erase(it);
                reports.push_back({client, std::nullopt, address});
                continue;
            }
            if (*now != it->second.seen) {
                it->second.seen = *now;
                // Changed by anyone but this client: the desk, a hand controller, another
                // remote throttle. A momentum walk does not move the target, so it is no one's.
                if (client != requesting_) {
                    it->second.drivenElsewhere = true;
                    reports.push_back({client, now, address});
                }
            }
            ++it;
        }
    }
    for (const Report& report : reports) {
        if (!Attached(report.client) || report.client->observer_ == nullptr) continue;
        if (report.changed) {
            report.client->observer_->LocoChanged(*report.changed);
        } else {
            report.client->observer_->LocoLost(report.address);
        }
    }
}
