// SPDX-License-Identifier: GPL-3.0-or-later
#include "handcontrollerset.h"

#include <cstdio>

#include "messagesink.h"
#include "profile.h"
#include "sdljoystickread.h"
#include "simulatediocard.h"
#include "x86cardports.h"

namespace {
constexpr const char* IoCardSection = "IoCard";
// 1: the card is the simulated one, its inputs set through a text file.
constexpr const char* SimulatedKey = "Simulated";
constexpr int SimulatedDefault = 0;
// The simulated card's input file; a relative name lies in the profile's folder, which is the
// user's own also for an installed program.
constexpr const char* SimulationFileKey = "SimulationFile";
constexpr const char* SimulationFileDefault = "iocard.txt";

constexpr const char* SystemSection = "System";
constexpr const char* IoCardControlledKey = "IoCardControlled";
constexpr int IoCardControlledDefault = 0;

constexpr int AnalogPortCount = 4;
constexpr int DigitalPortCount = 2;
}  // namespace

HandControllerSet::HandControllerSet(TickClock& clock, std::unique_ptr<JoystickRead> joysticks)
    : joysticks_(joysticks ? std::move(joysticks) : std::make_unique<SdlJoystickRead>()),
      gameport_(*joysticks_),
      ioCard_(clock) {}

HandControllerSet::~HandControllerSet() = default;

void HandControllerSet::Configure(Profile& profile, const std::string& profileFolder) {
    gameport_.UseProfile(&profile);
    ioCard_.UseProfile(&profile);
    ioCard_.UsePorts(nullptr);
    hardware_ = nullptr;
    simulationFile_.clear();
    if (profile.GetProfileInt(IoCardSection, SimulatedKey, SimulatedDefault) != 0) {
        simulationFile_ =
            profile.GetProfileString(IoCardSection, SimulationFileKey, SimulationFileDefault);
        if (!simulationFile_.empty() && simulationFile_.front() != '/') {
            simulationFile_ = profileFolder + simulationFile_;
        }
        ports_ = std::make_unique<SimulatedIoCard>(ioCard_, simulationFile_);
    } else {
        auto hardware = std::make_unique<X86CardPorts>();
        hardware_ = hardware.get();
        ports_ = std::move(hardware);
    }
    ioCard_.UsePorts(ports_.get());
}

void HandControllerSet::ReportUnreachableCard(const Profile& profile, MessageSink& messages) {
    if (unreachableTold_ || hardware_ == nullptr) return;
    if (profile.GetProfileInt(SystemSection, IoCardControlledKey, IoCardControlledDefault) == 0) {
        return;
    }
    const int analog = ioCard_.AnalogBase();
    const int digital = ioCard_.DigitalBase();
    const bool analogReached = hardware_->Reach(static_cast<uint16_t>(analog), AnalogPortCount);
    const bool digitalReached = hardware_->Reach(static_cast<uint16_t>(digital), DigitalPortCount);
    if (analogReached && digitalReached) return;

    unreachableTold_ = true;
    char text[640];
    std::snprintf(text, sizeof text,
                  "Die Analogwertkarte ist nicht erreichbar: Movena darf die Ports %X bis %X und "
                  "%X bis %X nicht ansprechen. Die Regler der Karte bleiben ohne Wirkung.\n\n"
                  "Starten Sie Movena als root oder geben Sie dem Programm die Fähigkeit "
                  "CAP_SYS_RAWIO (sudo setcap cap_sys_rawio+ep movena). Ohne Karte schalten Sie im "
                  "Profil unter "
                  "[System] IoCardControlled=0.",
                  analog, analog + AnalogPortCount - 1, digital, digital + DigitalPortCount - 1);
    messages.ShowMessage(text, "Movena Fehler", MessageIcon::Error, MessageButtons::Ok);
}
