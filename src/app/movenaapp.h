#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "commandstationlink.h"
#include "messagesink.h"
#include "profile.h"
#include "rs232doc.h"

class CDeskTemplate;
class HandControllerSet;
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

    // Start-up: profile, splash, document with main window and desk, then the link. Always
    // nonzero, so the program runs on without a link. mainWindowShown runs once the main window
    // is up, before the link opens.
    int InitInstance(const std::string& executablePath,
                     const std::function<void()>& mainWindowShown = {});
    CDeskTemplate* DocTemplate() const { return docTemplate_.get(); }
    // Handler of the application's own commands (About, programming).
    void OnCommand(int id);

    // 1 lets the desk send loco packets; the modal dialogs clear it while they run.
    int SendEnabled = 1;
    // The hand controllers, built before start-up by whoever runs the program; null: none.
    HandControllerSet* Controllers = nullptr;

    std::string ProgramFolder;
    std::string ImagesFolder;

    // Sets the folders and the profile from the executable's path. A folder too long for the
    // path buffer is refused: the program then runs on defaults and never writes a profile.
    bool LocateProfile(const std::string& executablePath);
    const std::string& ProfilePath() const { return profile_->Path(); }
    Profile& AppProfile() { return *profile_; }

    int GetProfileInt(std::string_view section, std::string_view key, int defaultValue) const;
    std::string GetProfileString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const;

    // Configures and opens the channel from the profile; reports a failure in a message box.
    int OpenLink();

    // A profile that is there but cannot be written is told at start, not only when the roster
    // is lost at the end.
    void ReportUnwritableProfile();
    // The end by a signal: saves the roster and closes the link; the exit status.
    int OnShutdownSignal();

    // Asks the station for its firmware version; the no-connection text when it does not answer.
    std::string QueryVersionText();
    void OnAppAbout(QWidget* parent);

    CRs232Doc& SerialChannel() { return Channel; }

private:
    TickClock& clock_;
    MessageSink& messages_;
    std::unique_ptr<Profile> profile_;
    std::unique_ptr<CDeskTemplate> docTemplate_;
};

// " Velmora Version major.minor" of a version answer byte.
std::string FormatVersionText(uint8_t version);
