// SPDX-License-Identifier: GPL-3.0-or-later
#include "httprequesthead.h"

#include <QList>
#include <limits>

namespace {

using Result = HttpHeadRead::Result;

constexpr int BadRequest = 400;
constexpr int NotImplemented = 501;
constexpr int HeadTooLarge = 431;
constexpr int VersionNotSupported = 505;

// The characters of a token (a method, a field name).
bool IsTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    for (char special : QByteArrayView("!#$%&'*+-.^_`|~")) {
        if (c == special) return true;
    }
    return false;
}

bool IsToken(QByteArrayView text) {
    if (text.isEmpty()) return false;
    for (char c : text) {
        if (!IsTokenChar(c)) return false;
    }
    return true;
}

// Visible characters and blanks; no other control character may stand in a value.
bool IsFieldValue(QByteArrayView text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7F) return false;
    }
    return true;
}

bool IsOriginTarget(QByteArrayView target) {
    if (target.isEmpty() || target[0] != '/') return false;
    for (char c : target) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) return false;
    }
    return true;
}

// Whether a comma-separated list holds the token, compared without case.
bool ListHas(QByteArrayView list, QByteArrayView token) {
    for (QByteArrayView item : QByteArray(list.data(), list.size()).split(',')) {
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

HttpHeadRead Refuse(int status) {
    HttpHeadRead read;
    read.Outcome = Result::Refused;
    read.Status = status;
    return read;
}

// The request line: method, target and version, separated by one blank each.
bool ReadRequestLine(QByteArrayView line, HttpRequestHead& head, int& status) {
    status = BadRequest;
    const qsizetype first = line.indexOf(' ');
    const qsizetype last = line.lastIndexOf(' ');
    if (first <= 0 || last <= first) return false;
    const QByteArrayView method = line.first(first);
    const QByteArrayView target = line.sliced(first + 1, last - first - 1);
    const QByteArrayView version = line.sliced(last + 1);
    if (!IsToken(method) || !IsOriginTarget(target)) return false;
    if (version.size() != 8 || !version.startsWith("HTTP/") || version[6] != '.' ||
        version[5] < '0' || version[5] > '9' || version[7] < '0' || version[7] > '9') {
        return false;
    }
    if (version[5] != '1') {
        status = VersionNotSupported;
        return false;
    }
    head.Method = method.toByteArray();
    head.Target = target.toByteArray();
    head.MinorVersion = version[7] - '0';
    return true;
}

// A Content-Length: digits only; a number too long to matter reads as the largest.
std::optional<qint64> LengthOf(QByteArrayView text) {
    if (text.isEmpty()) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    if (text.size() > HttpHead::MaxLengthDigits) return std::numeric_limits<qint64>::max();
    return QByteArray(text.data(), text.size()).toLongLong();
}

// The framing and the connection's fate, from the fields.
bool ReadFraming(HttpRequestHead& head, int& status) {
    status = BadRequest;
    bool transferEncoding = false;
    for (const auto& [name, value] : head.Fields) {
        if (name == "content-length") {
            const std::optional<qint64> length = LengthOf(value);
            if (!length || (head.ContentLength && *head.ContentLength != *length)) return false;
            head.ContentLength = length;
        } else if (name == "transfer-encoding") {
            if (transferEncoding || value.compare("chunked", Qt::CaseInsensitive) != 0) {
                status = NotImplemented;
                return false;
            }
            transferEncoding = true;
        }
    }
    if (transferEncoding && head.ContentLength) return false;
    head.Chunked = transferEncoding;

    const QByteArray connection = head.Value("connection");
    head.KeepAlive = head.MinorVersion >= 1 && !ListHas(connection, "close");
    head.WebSocketUpgrade = head.Method == "GET" && head.MinorVersion >= 1 &&
                            ListHas(connection, "upgrade") &&
                            ListHas(head.Value("upgrade"), "websocket");
    return true;
}

}  // namespace

QByteArray HttpRequestHead::Value(QByteArrayView name) const {
    for (const auto& [field, value] : Fields) {
        if (field == name) return value;
    }
    return {};
}

bool HttpRequestHead::Has(QByteArrayView name) const {
    for (const auto& field : Fields) {
        if (field.first == name) return true;
    }
    return false;
}

QByteArray HttpRequestHead::Path() const {
    const qsizetype query = Target.indexOf('?');
    return query < 0 ? Target : Target.left(query);
}

QByteArray HttpRequestHead::Query() const {
    const qsizetype query = Target.indexOf('?');
    return query < 0 ? QByteArray() : Target.mid(query + 1);
}

namespace HttpHead {

HttpHeadRead Read(QByteArrayView bytes) {
    HttpHeadRead read;
    HttpRequestHead& head = read.Head;
    bool requestLineRead = false;
    qsizetype start = 0;
    while (true) {
        const qsizetype end = bytes.indexOf('\n', start);
        // A head that has not ended within the limit never will.
        if (end >= MaxBytes || (end < 0 && bytes.size() >= MaxBytes)) return Refuse(HeadTooLarge);
        if (end < 0) return read;
        QByteArrayView line = bytes.sliced(start, end - start);
        if (line.endsWith('\r')) line.chop(1);
        start = end + 1;

        int status = BadRequest;
        if (!requestLineRead) {
            if (!ReadRequestLine(line, head, status)) return Refuse(status);
            requestLineRead = true;
            continue;
        }
        if (line.isEmpty()) break;
        if (line[0] == ' ' || line[0] == '\t') return Refuse(BadRequest);  // folded line
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !IsToken(line.first(colon))) return Refuse(BadRequest);
        const QByteArrayView value = line.sliced(colon + 1).trimmed();
        if (!IsFieldValue(value)) return Refuse(BadRequest);
        head.Fields.emplace_back(line.first(colon).toByteArray().toLower(), value.toByteArray());
    }
    int status = BadRequest;
    if (!ReadFraming(head, status)) return Refuse(status);
    read.Outcome = Result::Complete;
    read.HeadBytes = start;
    return read;
}

}  // namespace HttpHead
