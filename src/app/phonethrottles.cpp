// SPDX-License-Identifier: GPL-3.0-or-later
#include "phonethrottles.h"

#include <QLabel>
#include <QMenuBar>
#include <algorithm>

#include "commandids.h"
#include "mainframe.h"
#include "messagesink.h"
#include "profile.h"
#include "withrottleserver.h"
#include "withrottlesettings.h"

namespace {
const char* const WarningTitle = "Movena";
}  // namespace

CPhoneThrottles::CPhoneThrottles(CRemoteDesk& remote, Profile& profile, MessageSink& messages,
                                 CMainFrame& frame)
    : remote_(remote),
      profile_(profile),
      messages_(messages),
      frame_(frame),
      summary_(new QLabel(frame.menuBar())) {
    summary_->setObjectName(QStringLiteral("phoneSummary"));
    summary_->setContentsMargins(4, 0, 6, 0);
    // The menu bar sizes its corner once: room for the longest summary from the start.
    const QFontMetrics metrics = summary_->fontMetrics();
    summary_->setMinimumWidth(
        std::max(metrics.horizontalAdvance(WiThrottleServer::Summary(WiThrottleServer::MaxPhones, 0xFF)),
                 metrics.horizontalAdvance(WiThrottleServer::Summary(0, 0xFF))) +
        10);
    summary_->hide();
    frame_.menuBar()->setCornerWidget(summary_, Qt::TopRightCorner);
}

CPhoneThrottles::~CPhoneThrottles() {
    // The server's last report would reach a display that is going away.
    if (server_) server_->disconnect(this);
}

void CPhoneThrottles::StartIfEnabled() {
    if (WiThrottleSettings::Read(profile_).Enabled) Start();
    frame_.SetCommandChecked(CommandId::PhoneThrottles, Checked());
}

void CPhoneThrottles::Toggle() {
    if (Checked()) {
        WiThrottleSettings::WriteEnabled(profile_, false);
        server_.reset();
        ShowSummary();
    } else {
        WiThrottleSettings::WriteEnabled(profile_, true);
        Start();
    }
    frame_.SetCommandChecked(CommandId::PhoneThrottles, Checked());
}

bool CPhoneThrottles::Checked() const { return server_ && server_->Listening(); }

void CPhoneThrottles::Start() {
    // The port, name and heartbeat as the profile has them now.
    server_ = std::make_unique<WiThrottleServer>(remote_, WiThrottleSettings::Read(profile_));
    server_->SetWebPort(webPort_);
    connect(server_.get(), &WiThrottleServer::PhonesChanged, this, &CPhoneThrottles::ShowSummary);
    QString problem;
    if (!server_->Start(&problem)) {
        server_.reset();
        ShowSummary();
        messages_.ShowMessage(problem.toStdString(), WarningTitle, MessageIcon::Warning,
                              MessageButtons::Ok);
        return;
    }
    ShowSummary();
}

void CPhoneThrottles::ShowSummary() {
    if (!server_ || !server_->Listening()) {
        summary_->hide();
        return;
    }
    summary_->setText(WiThrottleServer::Summary(server_->PhoneCount(), server_->PanelsDriven()));
    summary_->show();
}
