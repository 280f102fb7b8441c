// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <utility>
#include <vector>

// One answer of the web server, and its bytes on the wire. Every answer carries its length, so
// a connection can go on to the next request, and the headers that keep a browser from caching
// the page (it holds the key), guessing types, handing the key on as a referrer, or loading
// anything from elsewhere.
struct HttpAnswer {
    int Status = 200;
    QByteArray Type;  // Content-Type; none without a body
    QByteArray Body;
    std::vector<std::pair<QByteArray, QByteArray>> Extra;

    // Plain German text, with a line end.
    static HttpAnswer Text(int status, const QByteArray& text);

    // The status line, headers and (unless the request was HEAD) body. Without keepAlive the
    // answer says "Connection: close" and the server closes after it.
    QByteArray Bytes(bool keepAlive, bool headOnly = false) const;
};

// The reason phrase of the statuses this server sends.
QByteArray HttpReason(int status);
