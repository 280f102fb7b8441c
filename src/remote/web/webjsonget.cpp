// SPDX-License-Identifier: GPL-3.0-or-later
#include "webjsonget.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <vector>

#include "jsonhub.h"
#include "jsonreplies.h"
#include "jsonsession.h"

namespace {

// The types that may be asked over HTTP and the message each stands for on the socket.
struct Readable {
    const char* Type;
    const char* Message;
};
constexpr Readable ReadableTypes[] = {
    {"hello", R"({"type":"hello"})"},
    {"version", R"({"type":"version"})"},
    {"roster", R"({"type":"roster"})"},
    {"power", R"({"type":"power"})"},
    {"panel", R"({"type":"panel","method":"list"})"},
};

HttpAnswer JsonAnswer(int status, const QByteArray& body) {
    return {status, "application/json; charset=utf-8", body, {}};
}

// The HTTP status of an answer: a refusal's own code when it is one, else 200.
int StatusOf(const QByteArray& reply) {
    const QJsonObject message = QJsonDocument::fromJson(reply).object();
    if (message["type"].toString() != "error") return 200;
    const int code = message["data"].toObject()["code"].toInt();
    return code >= 400 && code <= 599 ? code : 500;
}

}  // namespace

namespace WebJsonGet {

QByteArray TypeOfPath(const QByteArray& path) {
    static const QRegularExpression form(R"(^/json/(?:v5/)?([A-Za-z]{1,40})/?$)");
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(path));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

HttpAnswer Answer(JsonHub& hub, const QByteArray& type) {
    for (const Readable& readable : ReadableTypes) {
        if (type != readable.Type) continue;
        // A session of its own for this one question: it holds nothing and ends with it.
        std::vector<QByteArray> replies;
        JsonSession session(hub, [&replies](const QByteArray& reply) { replies.push_back(reply); });
        session.Handle(readable.Message);
        if (replies.empty())
            return JsonAnswer(500, JsonReply::Error(500, "Keine Antwort", QJsonValue::Undefined));
        return JsonAnswer(StatusOf(replies.front()), replies.front());
    }
    return JsonAnswer(404, JsonReply::Error(404,
                                            "Unbekannter Typ \"" + QString::fromLatin1(type) +
                                                "\" (über HTTP: hello, version, roster, power, "
                                                "panel).",
                                            QJsonValue::Undefined));
}

}  // namespace WebJsonGet
