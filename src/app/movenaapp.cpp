#include "movenaapp.h"

#include <QApplication>
#include <cstdio>

#include "aboutdlg.h"
#include "commandids.h"
#include "desktemplate.h"
#include "dialogpalette.h"
#include "mainframe.h"
#include "profilefile.h"
#include "programfolder.h"
#include "splashdlg.h"

namespace {
const uint8_t VersionQuery[] = {0xFF, 0xFF, 0x02, 0x99, 0x99};
constexpr uint32_t VersionTimeoutMs = 100;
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
      profile_(std::make_unique<Profile>(std::string())) {}

CMovenaApp::~CMovenaApp() {
    // The desk goes before the link it sends on; the channel closes last.
    docTemplate_.reset();
    Channel.Close();
}

int CMovenaApp::InitInstance(const std::string& executablePath,
                             const std::function<void()>& mainWindowShown) {
    // Every dialog and message box, also those built later, light grey with black text.
    qApp->installEventFilter(new DialogPalette(qApp));
    if (!LocateProfile(executablePath)) {
        const std::string text = std::string("Der Ordner des Programms ist nicht zu ermitteln ") +
                                 "oder zu lang für das Profil " + ProfileName +
                                 ". Movena läuft mit Standardeinstellungen und speichert nichts.";
        messages_.ShowMessage(text, "Movena Fehler", MessageIcon::Error, MessageButtons::Ok);
    } else {
        // Left by a desk that was killed while it saved.
        RemoveStaleTemporaryFiles(ProfilePath());
    }
    docTemplate_ = std::make_unique<CDeskTemplate>(*this, clock_, messages_);
    docTemplate_->RecentFiles().Load(*profile_);
    docTemplate_->OnAppCommand = [this](int id) { OnCommand(id); };

    CSplashDlg splash;
    splash.exec();

    docTemplate_->OnFileNew();
    // A logout ends the program without closing its window; the roster is saved all the same.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, docTemplate_->Frame(),
                     [this] { docTemplate_->SaveForSession(); });
    if (mainWindowShown) mainWindowShown();
    ReportUnwritableProfile();
    OpenLink();
    return 1;
}

void CMovenaApp::OnCommand(int id) {
    switch (id) {
        case CommandId::AppAbout:
            OnAppAbout(docTemplate_ ? docTemplate_->Frame() : nullptr);
            break;
        case CommandId::LocoProgramming:
            // The programming dialog comes with its own change; sending pauses around it.
            SendEnabled = 0;
            SendEnabled = 1;
            break;
        default:
            break;
    }
}

bool CMovenaApp::LocateProfile(const std::string& executablePath) {
    const std::string folder = FolderOfPath(executablePath);
    const std::string path = folder + ProfileName;
    // The path and its terminator must fit the buffer; a longer one is refused, not cut short,
    // so the program never reads or writes some other file.
    if (folder.empty() || path.size() + 1 > MaxPath) {
        ProgramFolder.clear();
        ImagesFolder.clear();
        profile_ = std::make_unique<Profile>(std::string());
        return false;
    }
    ProgramFolder = folder;
    ImagesFolder = folder + "images/";
    profile_ = std::make_unique<Profile>(path);
    return true;
}

int CMovenaApp::GetProfileInt(std::string_view section, std::string_view key,
                              int defaultValue) const {
    return profile_->GetProfileInt(section, key, defaultValue);
}

std::string CMovenaApp::GetProfileString(std::string_view section, std::string_view key,
                                         std::string_view defaultValue) const {
    return profile_->GetProfileString(section, key, defaultValue);
}

int CMovenaApp::OpenLink() {
    const int port = GetProfileInt("System", "CommNr", 1);
    const int baud = GetProfileInt("System", "CommBaud", 9600);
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
        messages_.ShowMessage(text, "Movena Fehler", MessageIcon::Error, MessageButtons::Ok);
        return 0;
    }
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
    const int status = docTemplate_ ? docTemplate_->SaveForShutdown() : 0;
    // As the destruction of the application object would: drop DTR, purge, close.
    Channel.Close();
    return status;
}

std::string CMovenaApp::QueryVersionText() {
    std::string text = CAboutDlg::NoConnectionText;
    if (SendPaced(VersionQuery, sizeof VersionQuery) == 1) {
        uint8_t version = 0;
        if (ReceiveTimed(&version, 1, VersionTimeoutMs) == 1) text = FormatVersionText(version);
    }
    return text;
}

void CMovenaApp::OnAppAbout(QWidget* parent) {
    CAboutDlg about(parent);
    about.VersionText = QString::fromStdString(QueryVersionText());
    about.exec();
}
