// SPDX-License-Identifier: GPL-3.0-or-later
#include "stationswitch.h"

#include <cstdio>

#include "dccexfamily.h"
#include "desktemplate.h"
#include "linksupervisor.h"
#include "mainframe.h"
#include "movenaapp.h"
#include "portlist.h"
#include "profile.h"
#include "stationdlg.h"
#include "throttledesk.h"
#include "trainview.h"
#include "velmorafamily.h"

namespace {
constexpr const char* SystemSection = "System";
constexpr const char* StationKey = "Station";
constexpr const char* DeviceKey = "CommDevice";
constexpr const char* BaudKey = "CommBaud";
// Where the ports the dialog offers are looked for.
constexpr const char* DeviceFolder = "/dev";
}  // namespace

CStationSwitch::CStationSwitch(CMovenaApp& app, MessageSink& messages, TickClock& clock)
    : app_(app), messages_(messages), clock_(clock), deliveries_(std::make_unique<QObject>()) {}

CStationSwitch::~CStationSwitch() {
    EndTry();
    deliveries_.reset();
}

void CStationSwitch::Post(std::function<void()> call) {
    QMetaObject::invokeMethod(deliveries_.get(), std::move(call), Qt::QueuedConnection);
}

void CStationSwitch::ChooseAtStart() {
    // The family is fixed while the line's thread runs: it is chosen before it starts.
    if (app_.Sender().Started()) return;
    lineKind_ = app_.StationIsDccEx() ? StationKind::DccEx : StationKind::Velmora;
    if (lineKind_ == StationKind::DccEx) {
        lineFamily_ = std::make_shared<DccExFamily>();
        app_.Sender().SetFamily(*lineFamily_);
    }
    TellDesk(app_.Sender().Family());
    // The roster and the panels follow the family's addresses; what the profile holds beyond
    // them is kept and named to the operator.
    if (app_.DocTemplate() && app_.DocTemplate()->View()) {
        app_.DocTemplate()->View()->Desk().UseAddressRange(app_.Sender().Family().Addresses());
    }
}

void CStationSwitch::NoteLineOpened(bool opened) {
    lineDevice_ = app_.SerialChannel().PortName();
    lineHoldsPort_ = opened;
    if (app_.DocTemplate() && app_.DocTemplate()->Frame()) {
        app_.DocTemplate()->Frame()->ShowStation(StationKinds::Name(lineKind_));
    }
}

void CStationSwitch::TellDesk(const StationFamily& family) {
    if (!app_.DocTemplate() || !app_.DocTemplate()->View()) return;
    app_.DocTemplate()->View()->Desk().UseStationRange(family.TopSpeed(), family.HighestFunction(),
                                                       family.SwitchesTrackPower());
}

StationChoice CStationSwitch::ProfileChoice() const {
    StationChoice choice;
    choice.kind = app_.StationIsDccEx() ? StationKind::DccEx : StationKind::Velmora;
    choice.device = app_.GetProfileString(SystemSection, DeviceKey, "");
    // Without a device the line is a COM port by number: the dialog names it as a device.
    if (choice.device.empty()) choice.device = lineDevice_;
    return choice;
}

void CStationSwitch::OnStationDialog(QWidget* parent) {
    const StationChoice current = ProfileChoice();
    CStationDlg dialog(
        current, ListStationPorts(DeviceFolder, current.device),
        [this](const StationChoice& choice, CStationDlg::Answer answer) {
            Try(choice, std::move(answer));
        },
        parent);
    // Modal to the desk only: the traffic monitor beside it stays usable meanwhile.
    if (parent != nullptr) dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted) {
        EndTry();
        return;
    }
    const StationChoice chosen = dialog.Chosen();
    // The port the profile names may be the line's by another name; a line that holds it
    // stays as it is. One that could not open it tries again.
    if (lineHoldsPort_ && chosen.kind == current.kind && SamePort(chosen.device, current.device) &&
        SamePort(chosen.device, lineDevice_)) {
        EndTry();
        return;
    }
    Apply(chosen);
}

void CStationSwitch::EndTry() {
    if (!probe_.joinable()) return;
    // A try waits at most a look at the line after this.
    cancelProbe_ = true;
    probe_.join();
    cancelProbe_ = false;
}

void CStationSwitch::Try(const StationChoice& choice, Answer answer) {
    EndTry();
    if (lineHoldsPort_ && !choice.device.empty() && SamePort(choice.device, lineDevice_)) {
        // Never a second opener on the line's own port.
        if (choice.kind != lineKind_) {
            answer({false, "Movena benutzt " + choice.device + " gerade für die " +
                               StationKinds::Name(lineKind_) +
                               "-Zentrale. Mit OK wechselt die Verbindung zur gewählten "
                               "Zentrale."});
            return;
        }
        if (lineKind_ == StationKind::DccEx) {
            const CDeskTemplate* desk = app_.DocTemplate();
            const std::string name =
                desk && desk->View() ? desk->View()->Desk().StationName() : std::string();
            if (name.empty()) {
                answer({false, "Die DCC-EX-Zentrale an " + choice.device +
                                   " hat sich noch nicht gemeldet."});
            } else {
                answer({true, name + " (in Betrieb)"});
            }
            return;
        }
        // The first family's version query goes through the line, like the About box's.
        const std::string device = choice.device;
        app_.Sender().Run([this, device, answer](CommandStationLink& link) {
            uint8_t version = 0;
            StationProbe::Result result;
            if (VelmoraFamily::QueryVersion(link, version)) {
                result = {true, StationProbe::VelmoraVersionText(version) + " (in Betrieb)"};
            } else {
                result = {false, StationProbe::NoAnswerText(StationKind::Velmora, device,
                                                            VelmoraFamily::VersionTimeoutMs)};
            }
            Post([answer, result] { answer(result); });
        });
        return;
    }
    const int baud = choice.kind == lineKind_ ? app_.ProfileBaudRate()
                                              : StationKinds::DefaultBaudRate(choice.kind);
    probe_ = std::thread([this, choice, baud, answer] {
        const StationProbe::Result result =
            StationProbe::Try(choice.kind, choice.device, baud, clock_, cancelProbe_);
        if (!cancelProbe_) Post([answer, result] { answer(result); });
    });
}

void CStationSwitch::StoreInProfile(const StationChoice& choice) {
    Profile& profile = app_.AppProfile();
    const bool familyChanges =
        choice.kind != (app_.StationIsDccEx() ? StationKind::DccEx : StationKind::Velmora);
    profile.WriteProfileString(SystemSection, StationKey, StationKinds::Name(choice.kind));
    profile.WriteProfileString(SystemSection, DeviceKey, choice.device);
    // A rate written for the old family would not fit the new one's line; without one, each
    // family takes its own default.
    if (familyChanges && !app_.GetProfileString(SystemSection, BaudKey, "").empty()) {
        profile.WriteProfileInt(SystemSection, BaudKey, StationKinds::DefaultBaudRate(choice.kind));
    }
}

void CStationSwitch::StopRunningLocos() {
    CDeskTemplate* desk = app_.DocTemplate();
    if (!lineHoldsPort_ || desk == nullptr || desk->View() == nullptr || !desk->AnyLocoRunning()) {
        return;
    }
    // The stops go ahead of everything on the line's owner, the switch after them.
    desk->View()->Desk().StopAll();
}

void CStationSwitch::Apply(const StationChoice& choice) {
    // The port a try still holds is the one the line may be about to open.
    EndTry();
    StoreInProfile(choice);
    StopRunningLocos();
    std::shared_ptr<StationFamily> family;
    if (choice.kind == StationKind::DccEx) family = std::make_shared<DccExFamily>();
    StationFamily& speaks = family ? *family : app_.Sender().FirstFamily();
    // From now on the desk hands over states in the new family's range: they wait behind the
    // switch, while the stops above go out before it in the old one's.
    TellDesk(speaks);
    const int port = app_.GetProfileInt(SystemSection, "CommNr", 1);
    const int baud = app_.ProfileBaudRate();
    app_.Sender().SwitchLine(speaks, [this, choice, family, port, baud](CommandStationLink& link) {
        CRs232Doc& channel = app_.SerialChannel();
        channel.Close();
        link.LinkOpen = 0;
        channel.SetDevice(choice.device);
        channel.Configure(port, baud, 8, 'N', 1, 0);
        const bool opened = channel.Open() == 1;
        link.LinkOpen = opened ? 1 : 0;
        // The watch starts afresh on the new port; one that failed stays closed, as at start.
        app_.LinkWatch().Restart();
        const PortFailure failure = channel.LastFailure();
        const std::string name = channel.PortName();
        Post([this, choice, family, opened, failure, name, baud] {
            Switched(choice, family, opened, failure, name, baud);
        });
    });
}

void CStationSwitch::Switched(const StationChoice& choice, std::shared_ptr<StationFamily> family,
                              bool opened, const PortFailure& failure, const std::string& portName,
                              int baud) {
    lineFamily_ = std::move(family);
    lineKind_ = choice.kind;
    lineDevice_ = portName;
    lineHoldsPort_ = opened;
    CDeskTemplate* desk = app_.DocTemplate();
    CMainFrame* frame = desk != nullptr ? desk->Frame() : nullptr;
    if (frame != nullptr) frame->ShowStation(StationKinds::Name(lineKind_));

    // The roster and the panels follow the new family's addresses: a panel on a loco it cannot
    // drive is emptied, with a message, before the panels' states are sent again below.
    if (desk != nullptr && desk->View() != nullptr) {
        const StationFamily& onLine =
            lineFamily_ != nullptr ? *lineFamily_ : app_.Sender().FirstFamily();
        desk->View()->Desk().UseAddressRange(onLine.Addresses());
    }

    if (!opened) {
        messages_.ShowMessage("Kann Schnittstelle " + portName + ":nicht initialisieren\n" +
                                  PortFailureText(failure, portName, baud),
                              "Movena Fehler", MessageIcon::Error, MessageButtons::Ok);
    } else {
        if (frame != nullptr) {
            frame->SetStatusText(std::string("Zentrale ") + StationKinds::Name(lineKind_) + " an " +
                                 portName);
        }
        // As after a reconnect: every occupied panel's state goes to the new station.
        if (desk != nullptr && desk->View() != nullptr) {
            CThrottleDesk& throttle = desk->View()->Desk();
            for (int k = 0; k < CThrottleDesk::PanelCount; ++k) throttle.RestartRefresh(k);
        }
    }
}
