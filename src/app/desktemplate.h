// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "qtwaitcursor.h"
#include "recentfilelist.h"

class CBrowserThrottles;
class CMainFrame;
class CMovenaApp;
class CMovenaDoc;
class CPhoneThrottles;
class CRemoteDesk;
class CTrafficMonitorWindow;
class CTrainView;
class MessageSink;
class TickClock;
class TrafficRecorder;

// The one document with its main window and desk, as the application's single-document
// template: "new" creates them the first time and re-runs the desk's initial update after
// that, "open" hands a layout file to the document, closing the window closes the document.
class CDeskTemplate : public QObject {
public:
    CDeskTemplate(CMovenaApp& app, TickClock& clock, MessageSink& messages);
    ~CDeskTemplate() override;

    // The commands that belong to the application itself (About, programming).
    std::function<void(int)> OnAppCommand;

    void OnFileNew();
    void OnFileOpen();
    // One of the recent files from the "Datei" menu, 0 the newest.
    void OnRecentFile(int index);
    // Why a file could not be opened, in the operator's words.
    static std::string OpenFailureText(const std::string& path, bool exists, bool folder);
    static std::string VanishedFileText(const std::string& path);
    // Reads a layout file into the document's grid and shows its name in the title. False, with
    // a message and nothing changed, when the file cannot be opened.
    bool OpenDocumentFile(const QString& path);
    // The last close, when the main window closes: writes the roster and the panels to the
    // profile, once; tells the operator when the profile cannot be written, so the loss is never
    // silent.
    void CloseDocument();
    // The session manager wants the data saved before a logout, which may yet be cancelled:
    // saved now, and saved again at the real end, so later changes are not lost.
    void SaveForSession();
    // The end by a signal, when nobody may be at the screen: stops the running locos (one
    // round of packets), saves unless the last save stands, and tells a failure on standard
    // error instead of a box. The exit status: 0, or 1 when the roster could not be saved.
    int SaveForShutdown();

    CMainFrame* Frame() const { return frame_.get(); }
    CTrainView* View() const { return view_; }
    CMovenaDoc* Doc() const { return doc_.get(); }
    CRecentFileList& RecentFiles() { return recentFiles_; }
    // "Ansicht" → "Datenverkehr...": opens the monitor, or brings it to the front.
    void OnTrafficMonitor();
    // Null until it is first opened.
    CTrafficMonitorWindow* TrafficMonitor() const { return monitor_; }
    // The session core the network front ends share; null until the desk exists.
    CRemoteDesk* Remote() const { return remote_.get(); }
    CBrowserThrottles* Browsers() const { return browsers_.get(); }
    CPhoneThrottles* Phones() const { return phones_.get(); }

    // Any panel's loco above step 0.
    bool AnyLocoRunning() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateDocumentAndWindow();
    void StopRunningLocos();
    // The main window is about to close: while locos run, asks whether to stop them all and
    // quit, quit and leave them running, or stay. False: stay.
    bool AskBeforeQuitting();
    void OnCommand(int id);
    // Writes the roster and the panels; true when they are in the profile (or there is nothing
    // to write: no document yet, or no profile at all).
    bool SaveDocument();
    std::string NotSavedText() const;
    // The "Datei" menu offers the list as it is now.
    void ShowRecentFiles();
    // Runs a modal monitor dialog with the desk's sending paused.
    void RunWithoutSending(const std::function<void()>& runDialog);

    CMovenaApp& app_;
    TickClock& clock_;
    MessageSink& messages_;
    std::unique_ptr<CMovenaDoc> doc_;
    std::unique_ptr<CMainFrame> frame_;
    CTrainView* view_ = nullptr;  // owned by the frame
    CRecentFileList recentFiles_;
    QtWaitCursor waitCursor_;
    // Its times count from the start of the program; it records only while the monitor is open.
    std::unique_ptr<TrafficRecorder> traffic_;
    CTrafficMonitorWindow* monitor_ = nullptr;  // owned by the frame
    // Remote throttles drive the view's desk: both go before the window does.
    std::unique_ptr<CRemoteDesk> remote_;
    std::unique_ptr<CPhoneThrottles> phones_;
    std::unique_ptr<CBrowserThrottles> browsers_;
    bool closed_ = false;
    // The last save reached the profile; nothing changed since the window closed.
    bool savedAtClose_ = false;
    bool opening_ = false;  // the open command runs: its dialog or the file's boxes may be up
    // The file being read, for the loader's boxes, and whether it held a layout at all.
    std::string loadingName_;
    bool loadedLayout_ = true;
};
