// SPDX-License-Identifier: GPL-3.0-or-later
#include "movenaapp.h"

#include <QApplication>
#include <cstdio>

#include "aboutdlg.h"
#include "commandids.h"
#include "dccexfamily.h"
#include "desktemplate.h"
#include "dialogpalette.h"
#include "firststarthint.h"
#include "mainframe.h"
#include "movenadoc.h"
#include "profilefile.h"
#include "programfolder.h"
#include "programmingdlg.h"
#include "qtoneshottimers.h"
#include "splashdlg.h"
#include "stationkind.h"
#include "stationswitch.h"
#include "throttledesk.h"
#include "trainview.h"

namespace {
// Runs the call on the window thread's event loop, after what is queued there already; a call
// still queued when the context goes is dropped with it.
void PostToWindow(QObject* context, std::function<void()> call) {
    QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}

// Names another folder for the loco pictures; empty keeps "images/" beside the profile.
constexpr const char* ImagesFolderKey = "ImagesFolder";
constexpr const char* CommBaudKey = "CommBaud";
constexpr const char* StationKey = "Station";
// What the About box shows for a DCC-EX station that has not said who it is.
constexpr const char* DccExSilentText = "DCC-EX-Zentrale: keine Antwort";

// As the profile's number read takes it: blanks, an optional sign, then at least one digit.
bool StartsWithNumber(const std::string& text) {
    std::size_t at = text.find_first_not_of(" \t");
    if (at == std::string::npos) return false;
    if (text[at] == '+' || text[at] == '-') ++at;
    return at < text.size() && text[at] >= '0' && text[at] <= '9';
}
}  // namespace

std::string FormatVersionText(uint8_t version) {
    char text[64];
    std::snprintf(text, sizeof text, " Velmora Version %d.%d", version >> 4, version & 15);
    return text;
}

CMovenaApp::CMovenaApp(TickClock& clock, MessageSink& messages)
    : CommandStationLink(Channel, clock),
      clock_(clock),
      messages_(messages),
      profile_(std::make_unique<Profile>(std::string())) {
    // The watch runs on the line's own thread between its packets (see OpenLink); these timers
    // are never armed.
    linkTimers_ = std::make_unique<QtOneShotTimers>([](int) {});
    linkSupervisor_ = std::make_unique<LinkSupervisor>(Channel, *this, *linkTimers_);
    // Told on the line's thread, shown on the window's.
    deliveries_ = std::make_unique<QObject>();
    linkSupervisor_->OnLost = [this] { PostToWindow(deliveries_.get(), [this] { OnLinkLost(); }); };
    linkSupervisor_->OnRestored = [this] {
        PostToWindow(deliveries_.get(), [this] { OnLinkRestored(); });
    };
    sender_ = std::make_unique<LinkSender>(*this, clock);
    // Results reach the window thread in the order sent: queued calls keep their order.
    sender_->SetDeliver([this](std::function<void()> result) {
        PostToWindow(deliveries_.get(), std::move(result));
    });
    station_ = std::make_unique<CStationSwitch>(*this, messages_, clock_);
}

CMovenaApp::~CMovenaApp() {
    // The packet on the wire is finished and the line's thread ends before anything it uses
    // goes; the desk goes before the link it sends on; the channel closes last.
    sender_->Stop();
    // A try under way ends; its answer and a switch's outcome still queued go with it.
    station_.reset();
    // Results still queued for the window refer to what goes now: they go first.
    deliveries_.reset();
    docTemplate_.reset();
    linkSupervisor_.reset();
    linkTimers_.reset();
    Channel.Close();
}

int CMovenaApp::InitInstance(const std::string& executablePath,
                             const std::function<void()>& mainWindowShown) {
    // Every dialog and message box, also those built later, light grey with black text.
    qApp->installEventFilter(new DialogPalette(qApp));
    if (!LocateProfile(executablePath)) {
        const std::string text = std::string("Der Ordner für das Profil ") + ProfileName +
                                 " ist nicht zu ermitteln oder zu lang. Movena läuft mit " +
                                 "Standardeinstellungen und speichert nichts.";
        messages_.ShowMessage(text, "Movena Fehler", MessageIcon::Error, MessageButtons::Ok);
    } else if (!LockProfile()) {
        return 0;
    } else {
        // Left by a desk that was killed while it saved.
        RemoveStaleTemporaryFiles(ProfilePath());
    }
    docTemplate_ = std::make_unique<CDeskTemplate>(*this, clock_, messages_);
    docTemplate_->RecentFiles().Load(*profile_);
    docTemplate_->OnAppCommand = [this](int id) { OnCommand(id); };

    CSplashDlg splash;
    splash.exec();

    // The desk's refresh cycle runs while the start-up boxes wait for the operator; until the
    // link has been opened it has nothing to send on, and every try would end in "Fehler" and a
    // beep.
    SendEnabled = 0;
    docTemplate_->OnFileNew();
    // A logout ends the program without closing its window; the roster is saved all the same.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, docTemplate_->Frame(),
                     [this] { docTemplate_->SaveForSession(); });
    if (mainWindowShown) mainWindowShown();
    ReportUnwritableProfile();
    if (profileWasMissing_) ShowFirstStartHint();
    OpenLink();
    SendEnabled = 1;
    return 1;
}

void CMovenaApp::ShowFirstStartHint() {
    // Named as OpenLink will name it, before the port is tried, so that a failure that follows
    // is already explained.
    CRs232Doc port;
    port.SetDevice(GetProfileString("System", "CommDevice", ""));
    port.Configure(GetProfileInt("System", "CommNr", 1), 9600, 8, 'N', 1, 0);
    messages_.ShowMessage(FirstStartHint(ProfilePath(), port.PortName()), FirstStartHintTitle,
                          MessageIcon::Information, MessageButtons::Ok);
}

void CMovenaApp::OnCommand(int id) {
    switch (id) {
        case CommandId::AppAbout:
            OnAppAbout(docTemplate_ ? docTemplate_->Frame() : nullptr);
            break;
        case CommandId::LocoProgramming:
            OnLocoProgramming();
            break;
        case CommandId::StationSettings:
            station_->OnStationDialog(docTemplate_ ? docTemplate_->Frame() : nullptr);
            break;
        default:
            break;
    }
}

void CMovenaApp::OnLocoProgramming() {
    // The desk sends no loco packet between or during the programming packets; the dialog's
    // exchanges run on the line's owner.
    SendEnabled = 0;
    HoldLine();
    {
        QWidget* frame = docTemplate_ ? docTemplate_->Frame() : nullptr;
        CProgrammingDlg dialog(*this, messages_, programmingChoice_, frame, sender_.get(),
                               DccExProgramming());
        // Modal to the desk only: the traffic monitor beside it stays usable meanwhile.
        if (frame != nullptr) dialog.setWindowModality(Qt::WindowModal);
        if (linkSupervisor_->Lost()) dialog.ShowConnection(false);
        programming_ = &dialog;
        dialog.exec();
        programming_ = nullptr;
    }
    ReleaseLine();
    SendEnabled = 1;
}

DccExProgrammingSetup CMovenaApp::DccExProgramming() const {
    DccExProgrammingSetup setup;
    // Asked on the window thread, where the switch keeps what the line speaks.
    if (station_->LineKind() != StationKind::DccEx) return setup;
    setup.family = dynamic_cast<DccExFamily*>(station_->LineFamily());
    if (setup.family == nullptr) return setup;
    // The locos the panels drive, in panel order, for programming on the main.
    const CMovenaDoc* doc = docTemplate_ ? docTemplate_->Doc() : nullptr;
    if (doc == nullptr) return setup;
    for (const ThrottleSlot& slot : doc->Slots) {
        if (slot.Occupied())
            setup.locos.push_back({slot.Address, doc->Definition(slot.Address).Name});
    }
    return setup;
}

void CMovenaApp::HoldLine() { sender_->Claim(); }

void CMovenaApp::ReleaseLine() { sender_->Release(); }

bool CMovenaApp::LocateProfile(const std::string& executablePath) {
    return LocateProfile(executablePath, ProfileSurroundings::OfThisProcess());
}

bool CMovenaApp::LocateProfile(const std::string& executablePath,
                               const ProfileSurroundings& surroundings) {
    const std::string folder = FolderOfPath(executablePath);
    const ProfileLocation location = ChooseProfileLocation(folder, ProfileName, surroundings);
    // The path and its terminator must fit the buffer; a longer one is refused, not cut short,
    // so the program never reads or writes some other file.
    if (location.profilePath.empty() || location.profilePath.size() + 1 > MaxPath) {
        ProgramFolder.clear();
        ImagesFolder.clear();
        profile_ = std::make_unique<Profile>(std::string());
        profileWasMissing_ = false;
        return false;
    }
    // The configuration folder may not exist yet; if it cannot be made, the first write says so.
    if (!location.nextToProgram) MakePrivateFolder(location.folder);
    ProgramFolder = folder;
    profile_ = std::make_unique<Profile>(location.profilePath);
    profileWasMissing_ = !surroundings.fileExists(location.profilePath);
    ImagesFolder = ImagesFolderFor(location, GetProfileString("System", ImagesFolderKey, ""));
    return true;
}

bool CMovenaApp::LockProfile() {
    if (profileLock_.Acquire(ProfilePath()) != ProfileLock::Result::HeldElsewhere) return true;
    std::string text = "Movena läuft bereits aus diesem Ordner";
    if (profileLock_.Holder() > 0)
        text += " (Prozess " + std::to_string(profileLock_.Holder()) + ")";
    text += ". Ein zweites Movena würde beim Beenden die Einstellungen in " + ProfilePath() +
            " überschreiben und wird deshalb nicht gestartet.";
    messages_.ShowMessage(text, "Movena", MessageIcon::Warning, MessageButtons::Ok);
    return false;
}

int CMovenaApp::GetProfileInt(std::string_view section, std::string_view key,
                              int defaultValue) const {
    return profile_->GetProfileInt(section, key, defaultValue);
}

std::string CMovenaApp::GetProfileString(std::string_view section, std::string_view key,
                                         std::string_view defaultValue) const {
    return profile_->GetProfileString(section, key, defaultValue);
}

int CMovenaApp::ProfileBaudRate() {
    const StationKind kind = StationIsDccEx() ? StationKind::DccEx : StationKind::Velmora;
    const int fallback = StationKinds::DefaultBaudRate(kind);
    const std::string stored = GetProfileString("System", CommBaudKey, "");
    if (stored.empty() || StartsWithNumber(stored)) {
        return GetProfileInt("System", CommBaudKey, fallback);
    }
    messages_.ShowMessage(std::string("Der Wert \"") + stored + "\" von " + CommBaudKey +
                              " im Abschnitt [System] ist keine Baudrate. Movena verwendet " +
                              std::to_string(fallback) + " Baud.",
                          "Movena Fehler", MessageIcon::Warning, MessageButtons::Ok);
    return fallback;
}

bool CMovenaApp::StationIsDccEx() {
    return StationKinds::FromProfile(GetProfileString("System", StationKey, "")) ==
           StationKind::DccEx;
}

AddressRange CMovenaApp::StationAddresses() {
    return StationIsDccEx() ? AddressRange::DccEx() : AddressRange::Velmora();
}

int CMovenaApp::OpenLink() {
    station_->ChooseAtStart();
    const int port = GetProfileInt("System", "CommNr", 1);
    const int baud = ProfileBaudRate();
    Channel.SetDevice(GetProfileString("System", "CommDevice", ""));
    Channel.Configure(port, baud, 8, 'N', 1, 0);
    LinkOpen = Channel.Open();
    if (LinkOpen != 1) {
        char text[400];
        if (Channel.Device().empty()) {
            std::snprintf(text, sizeof text, "Kann Schnittstelle COM%d:nicht initialisieren\n",
                          port);
        } else {
            std::snprintf(text, sizeof text, "Kann Schnittstelle %s:nicht initialisieren\n",
                          Channel.Device().c_str());
        }
        // The first line says which port, the second why, so the operator knows what to do.
        const std::string cause = PortFailureText(Channel.LastFailure(), Channel.PortName(), baud);
        messages_.ShowMessage(text + cause, "Movena Fehler", MessageIcon::Error,
                              MessageButtons::Ok);
        station_->NoteLineOpened(false);
        // The line's owner runs all the same: the desk's packets go nowhere, without a wait.
        // Its watch finds nothing to look at until another station's port is opened.
        if (!sender_->Started()) sender_->SetWatch([this] { return linkSupervisor_->Step(); });
        sender_->Start();
        return 0;
    }
    station_->NoteLineOpened(true);
    // From here on only the line's thread touches the channel; it watches it between packets.
    if (!sender_->Started()) sender_->SetWatch([this] { return linkSupervisor_->Step(); });
    sender_->Start();
    return 1;
}

void CMovenaApp::ReportUnwritableProfile() {
    if (ProfilePath().empty() || ExistingFileWritable(ProfilePath())) return;
    messages_.ShowMessage("Das Profil " + ProfilePath() +
                              " kann nicht geschrieben werden. Änderungen an den Lokdefinitionen "
                              "und der Reglerbelegung gehen beim Beenden verloren.",
                          "Movena Fehler", MessageIcon::Warning, MessageButtons::Ok);
}

int CMovenaApp::OnShutdownSignal() {
    // The running trains get their stops (the line's owner sends them first and the desk waits
    // for them to be on the wire), the roster is saved; then the packet on the wire is
    // finished and nothing is sent after it.
    const int status = docTemplate_ ? docTemplate_->SaveForShutdown() : 0;
    sender_->Stop();
    // As the destruction of the application object would: drop DTR, purge, close.
    Channel.Close();
    return status;
}

void CMovenaApp::OnLinkLost() {
    if (programming_ != nullptr) programming_->ShowConnection(false);
    if (docTemplate_ && docTemplate_->Frame()) {
        docTemplate_->Frame()->SetStatusText(CommandStationLink::DeviceGoneText);
    }
}

void CMovenaApp::OnLinkRestored() {
    if (programming_ != nullptr) programming_->ShowConnection(true);
    if (!docTemplate_ || !docTemplate_->Frame() || !docTemplate_->View()) return;
    docTemplate_->Frame()->SetStatusText(LinkSupervisor::RestoredText);
    // As at start: every occupied slot is due at the next poll, and they go out one per poll
    // in slot order, so the station learns the state of every loco at once.
    CThrottleDesk& desk = docTemplate_->View()->Desk();
    for (int k = 0; k < CThrottleDesk::PanelCount; ++k) desk.RestartRefresh(k);
}

std::string CMovenaApp::QueryVersionText() {
    if (station_->LineKind() == StationKind::DccEx) {
        const std::string name = docTemplate_ && docTemplate_->View()
                                     ? docTemplate_->View()->Desk().StationName()
                                     : std::string();
        return name.empty() ? DccExSilentText : name;
    }
    std::string text = CAboutDlg::NoConnectionText;
    // On the line's owner like every exchange; the About box waits for its one answer.
    sender_->RunAndWait([&text](CommandStationLink& link) {
        uint8_t version = 0;
        if (VelmoraFamily::QueryVersion(link, version)) text = FormatVersionText(version);
    });
    return text;
}

void CMovenaApp::OnAppAbout(QWidget* parent) {
    CAboutDlg about(parent);
    about.VersionText = QString::fromStdString(QueryVersionText());
    about.ProfilePath = QString::fromStdString(ProfilePath());
    about.exec();
}
