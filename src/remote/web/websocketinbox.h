// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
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
// The message that answers a replaced one: the state of its panel or throttle, under its id.
QByteArray JsonStateQuery(const InputCoalescer::Input& survivor, const QByteArray& replaced);

// One WebSocket's messages on their way to its session. They are taken as they arrive and
// read, merged and carried out a little at a time, one turn of the event loop after another,
// so a flood never holds up the desk's own inputs. Every message is answered: one replaced by
// a newer speed is answered with the state the newer one left. A client that sends faster than
// the desk takes is read and carried out at once past a bound, so nothing is lost and memory
// stays bounded.
class WebSocketInbox : public QObject {
public:
    // Carries out one message; false when the client is gone or said goodbye.
    using Handler = std::function<bool(const QByteArray& text)>;

    // Unread bytes past which messages are carried out as they arrive.
    static constexpr qsizetype MaxUnreadBytes = 256 * 1024;
    // Merged messages past which they are carried out as they arrive.
    static constexpr std::size_t MaxWaiting = 2048;
    // The window thread's time for one client's messages in one turn of the event loop.
    static constexpr std::chrono::microseconds TurnBudget{1000};

    WebSocketInbox(Handler handler, QObject* parent);

    void Put(const QString& text);
    // The client went: everything it sent is carried out now, since its last messages may be
    // stops.
    void Finish();

private:
    void Turn();
    void Read(std::chrono::microseconds budget);
    void CarryOut(std::chrono::microseconds budget);
    bool Handle(InputCoalescer::Input& input);
    void QueueTurn();

    Handler handler_;
    std::deque<QByteArray> unread_;
    qsizetype unreadBytes_ = 0;
    InputCoalescer waiting_{true};
    bool gone_ = false;
    bool turnQueued_ = false;
};
