// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "commandstationlink.h"
#include "dccexprogrammingsetup.h"
#include "linksender.h"
#include "linksupervisor.h"
#include "messagesink.h"
#include "profile.h"
#include "profilelocation.h"
#include "profilelock.h"
#include "programmingchoice.h"
#include "rs232doc.h"

class CDeskTemplate;
class CProgrammingDlg;
class CStationSwitch;
class HandControllerSet;
class OneShotTimers;
class QObject;
class QWidget;

// Holds the serial channel so that it is built before the link that uses it.
struct SerialChannelHolder {
    CRs232Doc Channel;
};

// The application object: where the profile lies, the link to the command station, and the
// flags the rest of the program shares.
class CMovenaApp : private SerialChannelHolder, public CommandStationLink {
public:
    // The profile path is built in a buffer of this size, terminator included.
    static constexpr std::size_t MaxPath = 260;
    static constexpr const char* ProfileName = "Movena.ini";

    CMovenaApp(TickClock& clock, MessageSink& messages);
    ~CMovenaApp();

    // Start-up: profile, splash, document with main window and desk, then the link. Nonzero
    // also when the link fails, so the program runs on without it; 0 only when another desk
    // already runs on the same profile, which the operator is told: the program then ends
    // without touching the profile. mainWindowShown runs once the main window is up, before
    // the link opens.
    int InitInstance(const std::string& executablePath,
                     const std::function<void()>& mainWindowShown = {});
    CDeskTemplate* DocTemplate() const { return docTemplate_.get(); }
    // Handler of the application's own commands (About, programming).
    void OnCommand(int id);

    // 1 lets the desk send loco packets; the modal dialogs clear it while they run, and hold
    // the line (see HoldLine) while they do.
    int SendEnabled = 1;
    // The hand controllers, built before start-up by whoever runs the program; null: none.
    HandControllerSet* Controllers = nullptr;

    std::string ProgramFolder;
    std::string ImagesFolder;

    // Sets the folders and the profile from the executable's path: next to the program when that
    // folder holds a profile or may be written, else in the user's configuration folder (see
    // profilelocation.h). A path too long for the path buffer is refused: the program then runs
    // on defaults and never writes a profile.
    bool LocateProfile(const std::string& executablePath);
    bool LocateProfile(const std::string& executablePath, const ProfileSurroundings& surroundings);
    // True when no profile existed at start-up: the first start of this user.
    bool ProfileWasMissing() const { return profileWasMissing_; }
    const std::string& ProfilePath() const { return profile_->Path(); }
    Profile& AppProfile() { return *profile_; }

    int GetProfileInt(std::string_view section, std::string_view key, int defaultValue) const;
    std::string GetProfileString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const;

    // Configures and opens the channel from the profile; reports a failure, with its cause, in
    // a message box. An open link is watched from then on and comes back by itself after its
    // device was gone.
    int OpenLink();
    // CommBaud from section System; a value that is no number takes 9600, and the operator is
    // told which value was not used.
    int ProfileBaudRate();
    // [System] Station=DCC-EX; anything else (or nothing) is the first family.
    bool StationIsDccEx();
    // The loco addresses of the profile's station family.
    AddressRange StationAddresses();
    LinkSupervisor& LinkWatch() { return *linkSupervisor_; }
    // Which station the line speaks to, and the move to another one.
    CStationSwitch& Station() { return *station_; }
    // The one owner of the serial line: everything sent goes through it. It moves to a thread
    // of its own once the link has been opened.
    LinkSender& Sender() { return *sender_; }
    // A modal dialog that must have the line to itself: the desk sends nothing from the packet
    // on the wire until ReleaseLine (a stop all still goes out).
    void HoldLine();
    void ReleaseLine();

    // A profile that is there but cannot be written is told at start, not only when the roster
    // is lost at the end.
    void ReportUnwritableProfile();
    // The end by a signal: saves the roster and closes the link; the exit status.
    int OnShutdownSignal();

    // Asks the station for its firmware version; the no-connection text when it does not answer.
    // A DCC-EX station is not asked (the first family's query means nothing on its line): its
    // banner's words are shown, as it said them when the line opened.
    std::string QueryVersionText();
    void OnAppAbout(QWidget* parent);
    // Runs the programming dialog with the desk's sending paused.
    void OnLocoProgramming();

    CRs232Doc& SerialChannel() { return Channel; }

private:
    // Tells a first-time user where the profile goes and which port the desk will use.
    void ShowFirstStartHint();
    // Takes the profile for this desk; false (and the operator told) when another has it.
    bool LockProfile();
    void OnLinkLost();
    void OnLinkRestored();
    // What the programming dialog needs when the line speaks DCC-EX; empty otherwise.
    DccExProgrammingSetup DccExProgramming() const;

    TickClock& clock_;
    MessageSink& messages_;
    std::unique_ptr<Profile> profile_;
    bool profileWasMissing_ = false;
    ProfileLock profileLock_;
    std::unique_ptr<CDeskTemplate> docTemplate_;
    std::unique_ptr<OneShotTimers> linkTimers_;
    std::unique_ptr<LinkSupervisor> linkSupervisor_;
    // The programming dialog opens again as it was left, while the program runs.
    ProgrammingChoice programmingChoice_;
    // The window thread's end of the line owner's results; a result still queued when the
    // application object goes is dropped with it.
    std::unique_ptr<QObject> deliveries_;
    std::unique_ptr<LinkSender> sender_;
    std::unique_ptr<CStationSwitch> station_;
    // The programming dialog while it is open, told when the link is lost and back.
    CProgrammingDlg* programming_ = nullptr;
};

// " Velmora Version major.minor" of a version answer byte.
std::string FormatVersionText(uint8_t version);
