// SPDX-License-Identifier: GPL-3.0-or-later
#include "headlessbrowser.h"

#include <signal.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QWebSocket>
#include <thread>

namespace {
const char* const ChromiumBinary = "/usr/bin/chromium";
}  // namespace

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

HeadlessBrowser::HeadlessBrowser() = default;

HeadlessBrowser::~HeadlessBrowser() {
    if (socket_) socket_->abort();
    if (chromium_.Running()) {
        chromium_.Signal(SIGTERM);
        if (!chromium_.Wait(std::chrono::seconds(5))) {
            chromium_.Signal(SIGKILL);
            chromium_.Wait(std::chrono::seconds(5));
        }
    }
}

bool HeadlessBrowser::Start(int width, int height) {
    chromium_.stderrFile = profile_.File("chromium.log");
    const std::vector<std::string> arguments{
        "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--user-data-dir=" + profile_.File("user-data"), "--remote-debugging-port=0",
        "about:blank"};
    if (!chromium_.Start(ChromiumBinary, arguments)) {
        problem_ = "chromium did not start";
        return false;
    }
    // The browser writes its port and path here once it listens.
    QString port, path;
    const QString portFile = QString::fromStdString(profile_.File("user-data/DevToolsActivePort"));
    if (!WaitUntil(
            [&] {
                QFile file(portFile);
                if (!file.open(QIODevice::ReadOnly)) return false;
                const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
                if (lines.size() < 2 || lines[1].isEmpty()) return false;
                port = lines[0].trimmed();
                path = lines[1].trimmed();
                return true;
            },
            30000)) {
        problem_ = "no DevToolsActivePort";
        return false;
    }
    socket_ = std::make_unique<QWebSocket>();
    QObject::connect(socket_.get(), &QWebSocket::textMessageReceived, [this](const QString& text) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        if (message.contains("id")) answers_[message["id"].toInt()] = message;
    });
    socket_->open(QUrl("ws://127.0.0.1:" + port + path));
    if (!WaitUntil([&] { return socket_->state() == QAbstractSocket::ConnectedState; }, 10000)) {
        problem_ = "no DevTools connection";
        return false;
    }
    const QString target =
        Call("Target.createTarget", {{"url", "about:blank"}}, 10000, false)["targetId"].toString();
    session_ = Call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}}, 10000,
                    false)["sessionId"]
                   .toString();
    if (session_.isEmpty()) {
        problem_ = "no page";
        return false;
    }
    Call("Emulation.setDeviceMetricsOverride",
         {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", width < 600}});
    return true;
}

QJsonObject HeadlessBrowser::Call(const QString& method, const QJsonObject& params,
                                  int timeoutMs, bool onPage) {
    if (!socket_) return {};
    const int id = nextId_++;
    QJsonObject message{{"id", id}, {"method", method}, {"params", params}};
    if (onPage) message["sessionId"] = session_;
    socket_->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    if (!WaitUntil([&] { return answers_.contains(id); }, timeoutMs)) return {};
    const QJsonObject answer = answers_[id];
    answers_.erase(id);
    return answer["result"].toObject();
}

bool HeadlessBrowser::Navigate(const QString& url) {
    return !Call("Page.navigate", {{"url", url}}).isEmpty();
}

QJsonValue HeadlessBrowser::Evaluate(const QString& expression, int timeoutMs) {
    const QJsonObject result = Call(
        "Runtime.evaluate",
        {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}}, timeoutMs);
    if (result.contains("exceptionDetails")) return QJsonValue(QJsonValue::Undefined);
    return result["result"].toObject()["value"];
}

bool HeadlessBrowser::WaitFor(const QString& expression, int timeoutMs) {
    return WaitUntil([&] { return Evaluate("!!(" + expression + ")").toBool(); }, timeoutMs);
}

bool HeadlessBrowser::Tap(const QString& selector) { return TapAt(selector, 0.5); }

bool HeadlessBrowser::TapAt(const QString& selector, double fractionX) {
    return Drag(selector, fractionX, fractionX);
}

bool HeadlessBrowser::Drag(const QString& selector, double fromX, double toX) {
    const QJsonValue box = Evaluate(
        "(() => { const e = document.querySelector('" + selector +
        "'); if (!e) return null; e.scrollIntoView({block: 'center'}); const r = "
        "e.getBoundingClientRect(); return {x: r.x, width: r.width, y: r.y + r.height / 2}; })()");
    if (!box.isObject()) return false;
    const auto at = [&](double fraction) {
        return box["x"].toDouble() + box["width"].toDouble() * fraction;
    };
    const double y = box["y"].toDouble();
    const auto mouse = [&](const char* type, double x) {
        Call("Input.dispatchMouseEvent", {{"type", type},
                                          {"x", x},
                                          {"y", y},
                                          {"button", "left"},
                                          {"buttons", 1},
                                          {"clickCount", 1}});
    };
    mouse("mousePressed", at(fromX));
    if (toX != fromX) {
        constexpr int Moves = 8;
        for (int k = 1; k <= Moves; ++k) mouse("mouseMoved", at(fromX + (toX - fromX) * k / Moves));
    }
    mouse("mouseReleased", at(toX));
    return true;
}

QByteArray HeadlessBrowser::ScreenshotPng() {
    const QJsonValue size = Evaluate(
        "({width: innerWidth, height: Math.min(innerHeight, Math.ceil("
        "document.body.lastElementChild.getBoundingClientRect().bottom) + 8)})");
    const QJsonObject clip{{"x", 0},
                           {"y", 0},
                           {"width", size["width"].toDouble()},
                           {"height", size["height"].toDouble()},
                           {"scale", 1}};
    return QByteArray::fromBase64(
        Call("Page.captureScreenshot", {{"format", "png"}, {"clip", clip}})["data"]
            .toString()
            .toLatin1());
}
