// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>
#include <utility>
#include <vector>

// The head of one HTTP/1.x request: request line and header fields, read with limits before
// anything of the body is looked at, so the server can refuse a request on its head alone.
struct HttpRequestHead {
    QByteArray Method;  // as sent: "GET", "POST", …
    QByteArray Target;  // origin form: "/json/?token=…"
    int MinorVersion = 1;
    // Names in lower case, values without the blanks around them, in the order sent.
    std::vector<std::pair<QByteArray, QByteArray>> Fields;

    // From the fields: the body's framing, and what the connection does after the answer.
    std::optional<qint64> ContentLength;
    bool Chunked = false;
    bool KeepAlive = true;
    bool WebSocketUpgrade = false;

    // The first value of a field (name in lower case); empty when it is absent.
    QByteArray Value(QByteArrayView name) const;
    bool Has(QByteArrayView name) const;
    // The target's path, without the query, as sent (not decoded).
    QByteArray Path() const;
    QByteArray Query() const;
    bool HasBody() const { return Chunked || ContentLength.value_or(0) > 0; }
};

// What reading the start of a connection's bytes gave.
struct HttpHeadRead {
    enum class Result { Incomplete, Complete, Refused };
    Result Outcome = Result::Incomplete;
    HttpRequestHead Head;
    // Complete: the bytes the head took, its empty line included; the body starts there.
    qsizetype HeadBytes = 0;
    // Refused: the status to answer with before closing the connection.
    int Status = 0;
};

namespace HttpHead {

// A head may not be longer than this, its empty line included (431 beyond).
inline constexpr qsizetype MaxBytes = 16 * 1024;
// A Content-Length with more digits than this stands for "too large" whatever it says.
inline constexpr int MaxLengthDigits = 18;

// Reads a head from the start of the bytes. Lines may end in CR LF or in LF alone. Refuses
// (and the connection closes) what could be read two ways: a Content-Length beside a
// Transfer-Encoding, differing Content-Lengths, folded lines, a field name with blanks.
HttpHeadRead Read(QByteArrayView bytes);

}  // namespace HttpHead
