// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>

#include "inputcoalescer.h"

// What a JSON message does, told to the coalescer. A panel post or throttle message that only
// sets a speed above 0 may be replaced by a newer one for the same panel or throttle name;
// speed 0 and a release are stops; stop all and goodbye hold everything after them. A client's
// messages are taken as one loco, since a panel and a throttle name may drive the same one:
// a speed merges only into the message just before it, and nothing is reordered.
InputCoalescer::Input JsonInputOf(const QByteArray& text);
// The message that answers a replaced one: the state of the panel or throttle (as the
// coalescer names it) under the replaced message's id.
QByteArray JsonStateQuery(const std::string& throttle, const QByteArray& replaced);

// One WebSocket's messages on their way to its session. Its socket reads about one message's
// worth of bytes at most a turn of the event loop; the messages are read and merged as they
// arrive, and carried out a little at a time, one turn after another, so a flood never holds up
// the desk's own inputs. Every message is answered: one replaced by a newer speed is answered
// with the state the newer one left. A client that keeps more than MaxOwed messages waiting
// sends faster than the desk can take: what it sent is carried out (its stops too) and it is
// told so and closed, rather than held in memory or allowed to stall the desk.
class WebSocketInbox : public QObject {
public:
    // Carries out one message; false when the client is gone or said goodbye.
    using Handler = std::function<bool(const QByteArray& text)>;

    // Messages and answers owed past which the client is closed.
    static constexpr std::size_t MaxOwed = 512;
    // The window thread's time for one client's messages in one turn of the event loop.
    static constexpr std::chrono::microseconds TurnBudget{1000};
    static QString OverwhelmedText();

    // `overwhelmed` closes the client with the reason.
    WebSocketInbox(Handler handler, std::function<void(const QString& reason)> overwhelmed,
                   QObject* parent);

    void Put(const QByteArray& text);
    // The client went: everything it sent is carried out now, since its last messages may be
    // stops.
    void Finish();

private:
    // A replaced message, answered when its turn comes.
    struct Owed {
        std::string throttle;
        std::string replaced;
    };
    void Turn();
    // Answers what is owed and carries out what waits, oldest first, for the budget of time.
    void Work(std::chrono::microseconds budget);
    void Handle(InputCoalescer::Input& input);
    void QueueTurn();

    Handler handler_;
    std::function<void(const QString& reason)> overwhelmed_;
    InputCoalescer waiting_{true};
    std::deque<Owed> owed_;
    bool gone_ = false;
    QTimer nextTurn_;
};
