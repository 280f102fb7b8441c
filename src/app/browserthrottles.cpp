// SPDX-License-Identifier: GPL-3.0-or-later
#include "browserthrottles.h"

#include <QNetworkInterface>
#include <filesystem>

#include "browserthrottledlg.h"
#include "jsonhub.h"
#include "mainframe.h"
#include "messagesink.h"
#include "profile.h"
#include "webaccess.h"
#include "webpictures.h"
#include "webthrottleserver.h"

#ifndef MOVENA_VERSION
#define MOVENA_VERSION "1.0"
#endif

CBrowserThrottles::CBrowserThrottles(CRemoteDesk& remote, CThrottleDesk& desk,
                                     const CMovenaDoc& doc, Profile& profile,
                                     const std::string& imagesFolder, MessageSink& messages,
                                     CMainFrame& frame)
    : profile_(profile),
      messages_(messages),
      frame_(frame),
      pictures_(std::make_unique<WebPictures>(doc, QString::fromStdString(imagesFolder))) {
    WebSettings::KeepTokenPrivate(profile_);
    hub_ = std::make_unique<JsonHub>(remote, desk, doc, MOVENA_VERSION,
                                     [this](int address) { return pictures_->Has(address); });
    // The layout is named after its profile ("Movena" for Movena.ini).
    hub_->SetRailroad(QString::fromStdString(std::filesystem::path(profile.Path()).stem().string()));
    server_ = std::make_unique<WebThrottleServer>(
        *hub_, [this](int address) { return pictures_->Png(address); });
}

CBrowserThrottles::~CBrowserThrottles() {
    // The server's sessions hold on to the hub: they go first.
    server_.reset();
}

void CBrowserThrottles::StartIfEnabled() {
    if (WebSettings::Read(profile_).Enabled) Start();
}

void CBrowserThrottles::OpenDialog() {
    CBrowserThrottleDlg dialog({.Switch = [this](bool on) { return Switch(on); },
                                .NewToken = [this] { NewToken(); },
                                .Address = [this] { return Address(); },
                                .WithoutToken = [this] { return !RequiresToken(); },
                                .SetWithoutToken = [this](bool without) { SetWithoutToken(without); }},
                               &frame_);
    dialog.exec();
}

bool CBrowserThrottles::Switch(bool on) {
    WebSettings settings = WebSettings::Read(profile_);
    settings.WriteEnabled(profile_, on);
    if (!on) {
        server_->Stop();
        return false;
    }
    return server_->Running() || Start();
}

void CBrowserThrottles::NewToken() {
    WebSettings settings = WebSettings::Read(profile_);
    settings.WriteNewToken(profile_);
    server_->SetToken(settings.Token);
}

bool CBrowserThrottles::RequiresToken() const { return WebSettings::Read(profile_).RequireToken; }

void CBrowserThrottles::SetWithoutToken(bool without) {
    WebSettings settings = WebSettings::Read(profile_);
    settings.WriteRequireToken(profile_, !without);
    server_->SetRequireToken(!without);
}

QString CBrowserThrottles::Address() const {
    if (!server_->Running()) return {};
    return BrowserLink(server_->Port(), WebSettings::Read(profile_).Token);
}

bool CBrowserThrottles::Start() {
    WebSettings settings = WebSettings::Read(profile_);
    // The first start makes the token (and a stored one that cannot be used is replaced).
    if (settings.Token.isEmpty()) settings.WriteEnabled(profile_, true);
    server_->SetRequireToken(settings.RequireToken);
    QString problem;
    if (!server_->Start(static_cast<quint16>(settings.Port), settings.Token, &problem)) {
        messages_.ShowMessage(problem.toStdString(), "Movena", MessageIcon::Warning,
                              MessageButtons::Ok);
        return false;
    }
    return true;
}

QString BrowserLink(quint16 port, const QString& token) {
    QHostAddress host(QHostAddress::LocalHost);
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) {
            host = address;
            break;
        }
    }
    return QString("http://%1:%2/?token=%3").arg(host.toString()).arg(port).arg(token);
}
