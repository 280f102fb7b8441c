// SPDX-License-Identifier: GPL-3.0-or-later
#include "withrottleserver.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>

#include "avahipublisher.h"
#include "withrottleconnection.h"
#include "withrottlesession.h"

WiThrottleServer::WiThrottleServer(CRemoteDesk& desk, WiThrottleSettings settings,
                                   QObject* parent)
    : QObject(parent), desk_(desk), settings_(std::move(settings)), server_(new QTcpServer(this)) {
    clock_.start();
    connect(server_, &QTcpServer::newConnection, this, &WiThrottleServer::OnNewConnection);
    tick_.setInterval(TickMs);
    connect(&tick_, &QTimer::timeout, this, &WiThrottleServer::OnTick);
}

WiThrottleServer::~WiThrottleServer() { Stop(); }

bool WiThrottleServer::Start(QString* problem) {
    if (server_->isListening()) return true;
    if (!server_->listen(QHostAddress::Any, static_cast<quint16>(settings_.Port))) {
        if (problem != nullptr) {
            *problem = QStringLiteral(
                           "Handy-Regler: Port %1 kann nicht geöffnet werden (%2). Das Pult "
                           "läuft ohne Handys weiter; ein anderer Port lässt sich unter "
                           "[WiThrottle] Port= in Movena.ini einstellen.")
                           .arg(settings_.Port)
                           .arg(server_->errorString());
        }
        return false;
    }
    publisher_ = std::make_unique<AvahiPublisher>(ServiceType, settings_.Name, server_->serverPort());
    tick_.start();
    emit PhonesChanged();
    return true;
}

void WiThrottleServer::Stop() {
    tick_.stop();
    publisher_.reset();
    server_->close();
    // The sessions go first: each releases its locos, which run on in their panels.
    const std::vector<WiThrottleConnection*> connections = connections_;
    connections_.clear();
    for (WiThrottleConnection* connection : connections) {
        connection->disconnect(this);
        delete connection;
    }
    parked_.clear();
    emit PhonesChanged();
}

bool WiThrottleServer::Listening() const { return server_->isListening(); }

quint16 WiThrottleServer::Port() const { return server_->serverPort(); }

int WiThrottleServer::PhoneCount() const {
    int phones = 0;
    for (const WiThrottleConnection* connection : connections_) {
        if (connection->Admitted() && !connection->Closing()) ++phones;
    }
    return phones;
}

unsigned WiThrottleServer::PanelsDriven() const {
    unsigned panels = 0;
    for (const WiThrottleConnection* connection : connections_) {
        panels |= connection->Session().Panels();
    }
    for (const Parked& parked : parked_) panels |= parked.session->Panels();
    return panels;
}

QString WiThrottleServer::Summary(int phones, unsigned panels) {
    QStringList numbers;
    for (int k = 0; k < 32; ++k) {
        if ((panels & (1U << k)) != 0) numbers << QString::number(k + 1);
    }
    const QString list = numbers.join(QStringLiteral(", "));
    if (phones == 0) {
        // Locos of phones that dropped are held for their return.
        return numbers.isEmpty() ? QStringLiteral("kein Handy")
                                 : QStringLiteral("kein Handy (Regler %1 gehalten)").arg(list);
    }
    const QString count =
        phones == 1 ? QStringLiteral("1 Handy") : QStringLiteral("%1 Handys").arg(phones);
    return numbers.isEmpty() ? count + QStringLiteral(": kein Regler")
                             : count + QStringLiteral(": Regler ") + list;
}

QString WiThrottleServer::AnnouncedName() const {
    return publisher_ ? QString::fromStdString(publisher_->AnnouncedName()) : QString();
}

void WiThrottleServer::OnNewConnection() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        MakeRoomToWait();
        connections_.push_back(new WiThrottleConnection(*this, socket));
    }
    emit PhonesChanged();
}

void WiThrottleServer::MakeRoomToWait() {
    int waiting = 0;
    WiThrottleConnection* oldest = nullptr;
    for (WiThrottleConnection* connection : connections_) {
        if (connection->Admitted() || connection->Closing()) continue;
        if (oldest == nullptr) oldest = connection;
        ++waiting;
    }
    // A phone names itself at once; what waits longest is the likeliest to never do so.
    if (waiting >= MaxWaiting && oldest != nullptr) oldest->CloseLater();
}

void WiThrottleServer::Close(WiThrottleConnection* connection) {
    const auto it = std::find(connections_.begin(), connections_.end(), connection);
    if (it == connections_.end()) return;
    connections_.erase(it);
    // Taken first: nothing more is written to a connection that is going.
    std::unique_ptr<WiThrottleSession> session = connection->TakeSession();
    connection->disconnect(this);
    connection->deleteLater();
    // A phone that went without Q stops what it alone drove; the same device may come back
    // for its locos within the minute.
    if (session && !session->QuitAsked()) {
        session->Dropped();
        if (session->HoldsAny() && !session->DeviceId().empty()) {
            parked_.push_back({std::move(session), Now() + ResumeMs});
        }
    }
    emit PhonesChanged();
}

void WiThrottleServer::OnLinesHandled(WiThrottleConnection* connection) {
    if (connection->Closing()) return;
    if (!connection->Admitted() && connection->Session().Named()) {
        if (PhoneCount() >= MaxPhones && !ReplacesAPhone(*connection)) {
            connection->CloseWith(
                "HM" + WiThrottleSession::FieldText(WiThrottleSession::TooManyText(MaxPhones)));
            return;
        }
        connection->SetAdmitted();
        emit PhonesChanged();
    }
    if (!connection->DeviceHandled() && !connection->Session().DeviceId().empty()) {
        OnDeviceNamed(connection);
    }
}

bool WiThrottleServer::ReplacesAPhone(const WiThrottleConnection& connection) const {
    const std::string& id = connection.Session().DeviceId();
    if (id.empty()) return false;
    return std::any_of(connections_.begin(), connections_.end(), [&](const auto* other) {
        return other != &connection && other->Admitted() && !other->Closing() &&
               other->Session().DeviceId() == id;
    });
}

void WiThrottleServer::OnDeviceNamed(WiThrottleConnection* connection) {
    connection->SetDeviceHandled();
    WiThrottleSession& session = connection->Session();
    const auto parked = std::find_if(parked_.begin(), parked_.end(), [&](const Parked& p) {
        return p.session->DeviceId() == session.DeviceId();
    });
    if (parked != parked_.end()) {
        std::unique_ptr<WiThrottleSession> earlier = std::move(parked->session);
        parked_.erase(parked);
        session.TakeOver(*earlier);
        return;
    }
    // A phone whose network dropped may be back before its old connection is seen to be gone:
    // the old one hands its locos over and is closed.
    for (WiThrottleConnection* other : connections_) {
        if (other == connection || other->Closing() || !other->DeviceHandled()) continue;
        if (other->Session().DeviceId() != session.DeviceId()) continue;
        session.TakeOver(other->Session());
        other->CloseLater();
        return;
    }
}

void WiThrottleServer::OnTick() {
    const int64_t now = Now();
    for (WiThrottleConnection* connection : connections_) {
        if (connection->Closing()) continue;
        connection->Session().Tick(now);
        // Unnamed too long, or silent too long: closed, and a silent phone counts as dropped.
        if (connection->Session().Watch(now) != WiThrottleSession::Verdict::Keep) {
            connection->CloseLater();
        }
    }
    for (Parked& parked : parked_) parked.session->Tick(now);
    std::erase_if(parked_, [now](const Parked& parked) { return now >= parked.until; });
    // The display follows changes made on the desk too (a pick that took a phone's loco).
    const unsigned panels = PanelsDriven();
    const int phones = PhoneCount();
    if (panels != lastPanels_ || phones != lastPhones_) {
        lastPanels_ = panels;
        lastPhones_ = phones;
        emit PhonesChanged();
    }
}
