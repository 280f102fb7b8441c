// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktemplate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScreen>
#include <cstdio>
#include <fstream>

#include "analoginputsdlg.h"
#include "browserthrottles.h"
#include "commandids.h"
#include "gameportinputsdlg.h"
#include "handcontrollerset.h"
#include "keylistdlg.h"
#include "layoutloader.h"
#include "locodefinitionsdlg.h"
#include "mainframe.h"
#include "movenaapp.h"
#include "movenadoc.h"
#include "phonethrottles.h"
#include "programfolder.h"
#include "remotedesk.h"
#include "throttledesk.h"
#include "trafficmonitorwindow.h"
#include "trafficrecorder.h"
#include "trainview.h"
#include "webthrottleserver.h"
#include "windowsize.h"

namespace {
const char* const ErrorTitle = "Movena Fehler";
// The first family's station has no track power switch the desk could reach.
const char* const NoTrackPowerText = "Diese Zentrale lässt die Gleisspannung nicht schalten";
// The document type names no extension of its own, so the dialog offers every file. ("*.*"
// would hide the many Linux files without an extension.)
const char* const OpenDialogTitle = "Öffnen";
const char* const OpenDialogFilter = "Alle Dateien (*)";
const char* const QuitWhileRunningText =
    "Es fahren noch Loks.\n\nJa: alle Loks anhalten und Movena beenden\n"
    "Nein: Movena beenden, die Loks fahren weiter\nAbbrechen: Movena nicht beenden";

// Passes the boxes on until the document is closed; after that nobody is left to answer them.
class BoxesUntilClosed : public MessageSink {
public:
    BoxesUntilClosed(MessageSink& messages, const bool& closed)
        : messages_(messages), closed_(closed) {}
    MessageAnswer ShowMessage(const std::string& text, const std::string& title, MessageIcon icon,
                              MessageButtons buttons) override {
        return closed_ ? MessageAnswer::Ok : messages_.ShowMessage(text, title, icon, buttons);
    }
    void Beep() override {
        if (!closed_) messages_.Beep();
    }

private:
    MessageSink& messages_;
    const bool& closed_;
};
}  // namespace

CDeskTemplate::CDeskTemplate(CMovenaApp& app, TickClock& clock, MessageSink& messages)
    : app_(app),
      clock_(clock),
      messages_(messages),
      traffic_(std::make_unique<TrafficRecorder>(app, clock)) {}

CDeskTemplate::~CDeskTemplate() {
    qApp->removeEventFilter(this);
    // Remote throttles drive the view's desk: they go before it.
    phones_.reset();
    browsers_.reset();
    remote_.reset();
    // The view's desk refers to the document: the window goes first.
    frame_.reset();
}

void CDeskTemplate::CreateDocumentAndWindow() {
    doc_ = std::make_unique<CMovenaDoc>(app_.AppProfile(), app_.StationAddresses());
    doc_->LayoutLoader = [this](CMovenaDoc& doc, std::istream& file) {
        BoxesUntilClosed messages(messages_, closed_);
        CLayoutLoader loader(messages, &waitCursor_, loadingName_);
        const int result = loader.Load(doc, file);
        loadedLayout_ = loader.FoundLayout();
        return result;
    };
    frame_ = std::make_unique<CMainFrame>(messages_);
    HandControllerSet* controllers = app_.Controllers;
    if (controllers) controllers->Configure(app_.AppProfile(), FolderOfPath(app_.ProfilePath()));
    const DeskServices services{.Doc = *doc_,
                                .Settings = app_.AppProfile(),
                                .Link = app_,
                                .SendEnabled = app_.SendEnabled,
                                .Clock = clock_,
                                .Messages = messages_,
                                .Status = *frame_,
                                .Gameport = controllers ? &controllers->DeskGameport() : nullptr,
                                .IoCard = controllers ? &controllers->DeskIoCard() : nullptr,
                                .Timers = nullptr,
                                .ImagesFolder = app_.ImagesFolder,
                                .Sender = &app_.Sender()};
    view_ = new CTrainView(services, frame_.get());
    frame_->setCentralWidget(view_);
    // The desk comes back as large as it was left, within the screen it opens on.
    const QScreen* screen = frame_->screen();
    frame_->resize(WindowSize::Read(app_.AppProfile(),
                                    screen != nullptr ? screen->availableGeometry() : QRect()));
    view_->SetScale(frame_->DeskScaleFactor());
    connect(frame_.get(), &CMainFrame::DeskScaleChanged, view_, &CTrainView::SetScale);
    frame_->installEventFilter(this);
    // Pause stops the trains also while a modal dialog has the keys.
    qApp->installEventFilter(this);
    connect(frame_.get(), &CMainFrame::Command, this, [this](int id) { OnCommand(id); });
    connect(view_, &CTrainView::JoystickControlChanged, frame_.get(), [this](bool checked) {
        frame_->SetCommandChecked(CommandId::JoystickControl, checked);
    });
    remote_ = std::make_unique<CRemoteDesk>(view_->Desk(), *doc_);
    phones_ = std::make_unique<CPhoneThrottles>(*remote_, app_.AppProfile(), messages_, *frame_);
    browsers_ = std::make_unique<CBrowserThrottles>(*remote_, view_->Desk(), *doc_,
                                                    app_.AppProfile(), app_.ImagesFolder,
                                                    messages_, *frame_);
    // A phone's app opens its web view at the browser server while that runs.
    phones_->SetWebPort([this] {
        const WebThrottleServer* web = browsers_ ? browsers_->Server() : nullptr;
        return web != nullptr && web->Running() ? static_cast<int>(web->Port()) : 0;
    });
}

void CDeskTemplate::OnFileNew() {
    const bool first = !doc_;
    if (first) {
        CreateDocumentAndWindow();
        doc_->OnNewDocument();
        ShowRecentFiles();
        frame_->show();
    } else {
        doc_->OnNewDocument();
    }
    // A new document has no file; the grid stays as it is all the same.
    frame_->ShowDocumentTitle(QString());
    view_->OnInitialUpdate();
    // After the desk has read the card's settings, so the ports asked for are the right ones.
    if (first && app_.Controllers) {
        app_.Controllers->ReportUnreachableCard(app_.AppProfile(), messages_);
    }
    frame_->SetCommandChecked(CommandId::JoystickControl, view_->JoystickControlChecked());
    // Phones come once the desk runs; after the card's message, so no box hides another.
    if (first) phones_->StartIfEnabled();
    // Browsers come once the desk runs; after the card's message, so no box hides another.
    if (first) browsers_->StartIfEnabled();
}

void CDeskTemplate::OnFileOpen() {
    opening_ = true;
    QFileDialog dialog(frame_.get(), OpenDialogTitle, QString(), OpenDialogFilter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A name typed that does not exist comes back here and is told in the desk's words, not
    // in the dialog's.
    dialog.setFileMode(QFileDialog::AnyFile);
    const QString path = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                             ? dialog.selectedFiles().constFirst()
                             : QString();
    if (!path.isEmpty() && !closed_) OpenDocumentFile(path);
    opening_ = false;
}

void CDeskTemplate::OnRecentFile(int index) {
    if (index < 0 || index >= CRecentFileList::Size) return;
    const std::string path = recentFiles_.Files()[index];
    if (path.empty()) return;
    // A file that has gone leaves the list, so the menu stops offering it.
    if (!QFileInfo::exists(QString::fromStdString(path))) {
        recentFiles_.Remove(path);
        ShowRecentFiles();
        messages_.ShowMessage(VanishedFileText(path), ErrorTitle, MessageIcon::Warning,
                              MessageButtons::Ok);
        return;
    }
    opening_ = true;
    OpenDocumentFile(QString::fromStdString(path));
    opening_ = false;
}

void CDeskTemplate::ShowRecentFiles() {
    QStringList files;
    for (const std::string& file : recentFiles_.Files()) files.append(QString::fromStdString(file));
    frame_->ShowRecentFiles(files);
}

std::string CDeskTemplate::VanishedFileText(const std::string& path) {
    return "Die Datei " + path +
           " gibt es nicht mehr. Sie wird aus der Liste der zuletzt geöffneten Dateien genommen.";
}

bool CDeskTemplate::OpenDocumentFile(const QString& path) {
    // Only a plain file is read: a folder reads as garbage and a pipe could block the desk.
    const QFileInfo info(path);
    std::ifstream file;
    if (info.isFile()) file.open(path.toStdString(), std::ios::binary);
    if (!file.is_open()) {
        messages_.ShowMessage(OpenFailureText(path.toStdString(), info.exists(), info.isDir()),
                              ErrorTitle, MessageIcon::Error, MessageButtons::Ok);
        return false;
    }
    loadingName_ = info.fileName().toStdString();
    loadedLayout_ = true;
    doc_->Serialize(false, &file);
    loadingName_.clear();
    // A file with no layout in it was picked by mistake: the desk and its title stay.
    if (!loadedLayout_) return false;
    // Mistakes inside the file do not fail the open: the document takes its name regardless.
    recentFiles_.Add(path.toStdString());
    ShowRecentFiles();
    frame_->ShowDocumentTitle(info.fileName());
    view_->OnInitialUpdate();
    return true;
}

std::string CDeskTemplate::OpenFailureText(const std::string& path, bool exists, bool folder) {
    if (!exists) return "Die Datei " + path + " gibt es nicht (mehr).";
    if (folder) return path + " ist ein Ordner, keine Layout-Datei.";
    return "Die Datei " + path + " kann nicht gelesen werden. Darf Movena sie lesen?";
}

void CDeskTemplate::CloseDocument() {
    if (closed_ || !doc_) return;
    closed_ = true;
    savedAtClose_ = SaveDocument();
    if (!savedAtClose_) {
        messages_.ShowMessage(NotSavedText(), ErrorTitle, MessageIcon::Error, MessageButtons::Ok);
    }
}

void CDeskTemplate::SaveForSession() {
    if (closed_) return;
    if (!SaveDocument()) {
        messages_.ShowMessage(NotSavedText(), ErrorTitle, MessageIcon::Error, MessageButtons::Ok);
    }
}

int CDeskTemplate::SaveForShutdown() {
    // The window closed with its roster saved; the signal came while the program was ending.
    if (closed_ && savedAtClose_) return 0;
    // Nobody may be at the screen to stop the trains this desk drives.
    if (!closed_) StopRunningLocos();
    closed_ = true;
    if (SaveDocument()) return 0;
    std::fprintf(stderr, "Movena: %s\n", NotSavedText().c_str());
    return 1;
}

bool CDeskTemplate::SaveDocument() {
    // Without a profile (its folder could not be found) there is nowhere to save; the operator
    // was told at start.
    if (!doc_ || app_.ProfilePath().empty()) return true;
    const bool saved = doc_->OnCloseDocument();
    recentFiles_.Save(app_.AppProfile());
    if (frame_) WindowSize::Write(app_.AppProfile(), frame_->size());
    return saved;
}

std::string CDeskTemplate::NotSavedText() const {
    return "Die Lokdefinitionen und die Reglerbelegung konnten nicht in " + app_.ProfilePath() +
           " gespeichert werden. Ist der Ordner schreibgeschützt oder der Datenträger voll?";
}

void CDeskTemplate::OnTrafficMonitor() {
    if (monitor_ == nullptr) {
        // The km/h of a loco command come from the definitions as they are when it is shown.
        KmhLookup kmh = [this](int address, int step) {
            const LocoDefinition& loco = doc_->Definition(address);
            const bool defined = doc_->Addresses().Holds(address) && !loco.Name.empty();
            return defined && step >= 0 && step < CMovenaDoc::SpeedSteps ? loco.Kmh[step] : -1;
        };
        monitor_ = new CTrafficMonitorWindow(*traffic_, std::move(kmh), messages_, frame_.get());
        connect(monitor_, &CTrafficMonitorWindow::StopAllRequested, view_,
                [this] { view_->OnStopAll(); });
    }
    monitor_->show();
    monitor_->raise();
    monitor_->activateWindow();
}

bool CDeskTemplate::AnyLocoRunning() const {
    if (!doc_) return false;
    for (const ThrottleSlot& slot : doc_->Slots) {
        if (slot.Occupied() && slot.SpeedStep > 0) return true;
    }
    return false;
}

void CDeskTemplate::StopRunningLocos() {
    // One round of stops, and only on a link that is open and not held by a dialog: the program
    // ends right after, so nothing must wait for an answer long.
    if (view_ == nullptr || app_.LinkOpen != 1 || !AnyLocoRunning()) return;
    view_->Desk().StopAll();
    // The line's owner sends them ahead of everything else; the program ends only once they
    // are on the wire.
    app_.Sender().WaitForStops();
}

bool CDeskTemplate::AskBeforeQuitting() {
    // Trains left running unasked by a close box or "Beenden" may run into each other; nobody
    // is asked when nothing runs.
    if (!AnyLocoRunning()) return true;
    const MessageAnswer answer = messages_.ShowMessage(QuitWhileRunningText, "Movena",
                                                       MessageIcon::Question,
                                                       MessageButtons::YesNoCancel);
    if (answer == MessageAnswer::Cancel) return false;
    if (answer == MessageAnswer::Yes) StopRunningLocos();
    return true;
}

bool CDeskTemplate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && view_ != nullptr &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Pause &&
        QApplication::activeModalWidget() != nullptr) {
        // Whatever dialog holds the desk: a programming exchange gives the line up after the
        // packet on the wire, the stops go out in panel order, and the line goes back.
        view_->OnStopAll();
        return true;
    }
    if (watched == frame_.get() && event->type() == QEvent::Close) {
        if (!closed_ && !opening_ && !AskBeforeQuitting()) {
            event->ignore();
            return true;
        }
        CloseDocument();
        // A shutdown signal closes the window while the open dialog or a box about the file
        // may be up: that goes too, and the rest of the file is read without boxes, so the
        // program can end.
        if (opening_) {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        }
    }
    return QObject::eventFilter(watched, event);
}

void CDeskTemplate::OnCommand(int id) {
    switch (id) {
        case CommandId::FileNew:
            OnFileNew();
            break;
        case CommandId::FileOpen:
            OnFileOpen();
            break;
        case CommandId::KeyList:
            CKeyListDlg(frame_.get()).exec();
            break;
        case CommandId::LocoSettings:
            doc_->OnLocoSettings(app_.SendEnabled, [this] {
                app_.HoldLine();
                CLocoDefinitionsDlg dialog(*doc_, messages_, app_.ImagesFolder, frame_.get());
                dialog.exec();
                app_.ReleaseLine();
            });
            // The selectors must offer the roster as it is now, or a pick would drive whatever
            // loco has moved to the picked position.
            view_->RefillLocoSelectors();
            break;
        case CommandId::GameportMonitor:
            if (app_.Controllers) {
                RunWithoutSending([this] {
                    // The monitor reads the joysticks itself; the desk's reads wait meanwhile.
                    app_.Controllers->DeskGameport().Hold();
                    CGameportInputsDlg dialog(app_.Controllers->Gameport(), frame_.get());
                    dialog.exec();
                    app_.Controllers->DeskGameport().Resume();
                });
            }
            break;
        case CommandId::IoCardMonitor:
            if (app_.Controllers) {
                RunWithoutSending([this] {
                    // The monitor reads the card itself; the desk's polls wait meanwhile.
                    app_.Controllers->DeskIoCard().Hold();
                    CAnalogInputsDlg dialog(app_.Controllers->IoCard(), frame_.get());
                    dialog.exec();
                    app_.Controllers->DeskIoCard().Resume();
                });
            }
            break;
        case CommandId::PhoneThrottles:
            phones_->Toggle();
            break;
        case CommandId::BrowserThrottles:
            browsers_->OpenDialog();
            break;
        case CommandId::StopAllLocos:
            view_->OnStopAll();
            break;
        case CommandId::TrackPowerOn:
        case CommandId::TrackPowerOff:
            if (!view_->Desk().SwitchesTrackPower()) {
                frame_->ShowNotice(NoTrackPowerText);
                break;
            }
            view_->Desk().SetTrackPower(id == CommandId::TrackPowerOn);
            break;
        case CommandId::TrafficMonitor:
            OnTrafficMonitor();
            break;
        case CommandId::JoystickControl:
            view_->OnJoystickControl();
            frame_->SetCommandChecked(CommandId::JoystickControl, view_->JoystickControlChecked());
            break;
        default:
            if (id >= CommandId::RecentFileFirst &&
                id < CommandId::RecentFileFirst + CRecentFileList::Size) {
                OnRecentFile(id - CommandId::RecentFileFirst);
                break;
            }
            if (OnAppCommand) OnAppCommand(id);
            break;
    }
}

void CDeskTemplate::RunWithoutSending(const std::function<void()>& runDialog) {
    // The desk keeps polling and merging while the dialog runs, but sends nothing.
    app_.SendEnabled = 0;
    app_.HoldLine();
    runDialog();
    app_.ReleaseLine();
    app_.SendEnabled = 1;
}
