// SPDX-License-Identifier: GPL-3.0-or-later
#include "httpanswer.h"

HttpAnswer HttpAnswer::Text(int status, const QByteArray& text) {
    return {status, "text/plain; charset=utf-8", text + "\n", {}};
}

QByteArray HttpAnswer::Bytes(bool keepAlive, bool headOnly) const {
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(Status) + " " + HttpReason(Status) + "\r\n";
    if (!Type.isEmpty()) bytes += "Content-Type: " + Type + "\r\n";
    bytes += "Content-Length: " + QByteArray::number(Body.size()) + "\r\n";
    bytes += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    bytes +=
        "Cache-Control: no-store\r\n"
        "X-Content-Type-Options: nosniff\r\n"
        "Referrer-Policy: no-referrer\r\n"
        "Content-Security-Policy: default-src 'self'; connect-src 'self'; img-src 'self'; "
        "frame-ancestors 'none'\r\n";
    for (const auto& [name, value] : Extra) bytes += name + ": " + value + "\r\n";
    bytes += "\r\n";
    if (!headOnly) bytes += Body;
    return bytes;
}

QByteArray HttpReason(int status) {
    switch (status) {
        case 101:
            return "Switching Protocols";
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 413:
            return "Content Too Large";
        case 426:
            return "Upgrade Required";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Status";
    }
}
