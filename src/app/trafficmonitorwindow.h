// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "exchangemeaning.h"

class MessageSink;
class QComboBox;
class QPushButton;
class QTableView;
class QTimer;
class TrafficListModel;
class TrafficRecorder;

// "Datenverkehr": every exchange on the link, live, in a window of its own beside the desk
// (not modal, the desk goes on sending). It records only while it is open and repaints at most
// RefreshMs apart; it can be paused, cleared, filtered by slot and saved as text.
class CTrafficMonitorWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int RefreshMs = 250;

    CTrafficMonitorWindow(TrafficRecorder& recorder, KmhLookup kmh, MessageSink& messages,
                          QWidget* parent = nullptr);
    ~CTrafficMonitorWindow() override;

    // It opens this large, or as large as the screen's free area allows.
    static constexpr int InitialWidth = 1000;
    static constexpr int InitialHeight = 420;
    static const char* const TextFilter;
    static const char* const AllFilesFilter;

    TrafficListModel& Model() { return *model_; }
    // Writes the list as shown to path; false (and a message to the operator) when it fails.
    bool SaveTo(const QString& path);
    // The name to save under: with the text filter chosen, a name without an extension gets
    // ".txt", so the file opens as text everywhere.
    static QString SavePath(const QString& chosen, const QString& filter);

signals:
    // Escape or Pause in this window: the operator wants every loco stopped, as on the desk.
    void StopAllRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnTimer();
    void OnSave();

    TrafficRecorder& recorder_;
    MessageSink& messages_;
    TrafficListModel* model_;
    QTableView* table_;
    QPushButton* pause_;
    QComboBox* filter_;
    QTimer* timer_;
    bool listening_ = false;
};
