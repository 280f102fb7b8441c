// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QStatusBar>
#include <QString>
#include <array>
#include <string>

#include "answerwatch.h"
#include "deskstatus.h"
#include "statuspanes.h"
#include "wholetextlabel.h"

class QLabel;

// The desk's traffic monitor: the message pane, one pane per throttle slot with the address and
// speed byte last sent for it, and the activity pane with the blinking bar and the send
// indicator. The message pane has a line of its own above the panes, so every text shows whole
// at the desk's smallest size. The slot panes and the activity pane are painted here; each
// change repaints only the pane it touches.
class CTrainStatusBar : public QStatusBar, public DeskStatus {
    Q_OBJECT
public:
    // The message pane's text when nothing else has been put there.
    static const char* const IdleText;

    explicit CTrainStatusBar(QWidget* parent = nullptr);

    void SetStatusText(const std::string& text) override;
    void ShowSlotCommand(int slotNumber, int address, int dataByte) override;
    void UpdateActivity(int changes, int slot) override;
    // Shown over the message pane for NoticeMs; "OK" and "Fehler" go on underneath it.
    void ShowNotice(const std::string& text) override;
    static constexpr int NoticeMs = 4000;
    void ShowStation(const std::string& text) override;
    // The station pane's text: "DCC-EX 5.6.0", empty until a station was named.
    QString StationText() const;
    // Back to the idle text, as when a menu has closed: a prompt or the last "OK" would
    // otherwise stay.
    void ShowIdleText();

    // The desk's scale (1 at the default window): fonts and panes grow with it.
    void SetScale(double scale);
    double Scale() const { return scale_; }

    // The desk's last text, whatever covers it for the moment.
    QString StatusText() const;
    // What the message pane shows now: a notice or a menu prompt over the desk's text, and
    // "Zentrale antwortet nicht" for the failures of a silent station.
    QString ShownText() const;
    // The station has left several packets in a row unconfirmed: the pane is red.
    bool StationSilent() const { return answers_.Silent(); }
    // The message pane, for looking at what it shows.
    const QLabel* MessagePane() const { return message_; }
    // slot 0 to 7; empty until the first packet of that slot.
    QString SlotPaneText(int slot) const;
    bool ActivityOn() const { return activityOn_; }
    int SendSlot() const { return sendSlot_; }

    // In the bar's own coordinates.
    QRect SlotPaneRect(int slot) const;
    QRect ActivityPaneRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The panes are painted in their unscaled geometry, on a painter set to the strip's place
    // and the scale.
    void PaintSlotPane(QPainter& painter, const QRect& pane, const QString& text) const;
    void PaintActivityPane(QPainter& painter, const QRect& pane) const;
    QRect OnBar(const QRect& inStrip) const;
    void ShowMessagePane();

    QWidget* body_;
    QLabel* message_;
    // Keeps the room for the painted panes in the bar's layout; paints nothing itself.
    QWidget* paneStrip_;
    WholeTextLabel* station_;
    QFont paneFont_;
    QFont messageFont_;  // at scale 1
    double scale_ = 1.0;
    QString statusText_;
    AnswerWatch answers_;
    std::array<QString, SlotPaneCount> slotTexts_;
    bool activityOn_ = false;
    // The desk's first packet sets it; until then the indicator sits at slot 0.
    int sendSlot_ = 0;
};
