// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <functional>
#include <memory>

#include "childprocess.h"
#include "tempfolder.h"

class QWebSocket;

// Waits, handling Qt's events, until done() holds; false when timeoutMs passed first.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

// The distribution's Chromium without a window, driven over its DevToolsActivePort protocol
// from a Qt WebSocket: one page, sized like a phone held upright unless told otherwise. Needs
// a Qt event loop (a QCoreApplication) in the test.
class HeadlessBrowser {
public:
    HeadlessBrowser();
    ~HeadlessBrowser();
    HeadlessBrowser(const HeadlessBrowser&) = delete;
    HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

    // Starts the browser and opens an empty page; false (with the reason in Problem()) when
    // it did not come up.
    bool Start(int width = 390, int height = 844);
    const QString& Problem() const { return problem_; }

    bool Navigate(const QString& url);
    // The value of a JavaScript expression (promises awaited); undefined on an exception.
    QJsonValue Evaluate(const QString& expression, int timeoutMs = 5000);
    // Until the expression is true; false when timeoutMs passed first.
    bool WaitFor(const QString& expression, int timeoutMs);
    // A press and release of the mouse at the middle of the element, as a finger's tap is
    // delivered to a page; false when there is no such element.
    bool Tap(const QString& selector);
    // The same at a point along the element: fractionX 0 is its left edge, 1 its right edge.
    bool TapAt(const QString& selector, double fractionX);
    // A press at one point along the element, a move in steps to another, and the release.
    bool Drag(const QString& selector, double fromX, double toX);
    // The page's top down to the bottom of what it shows (at most the window's height).
    QByteArray ScreenshotPng();

private:
    // One call of the protocol on the page's session; its result, or an empty object.
    QJsonObject Call(const QString& method, const QJsonObject& params = {},
                     int timeoutMs = 10000, bool onPage = true);

    TempFolder profile_;
    ChildProcess chromium_;
    std::unique_ptr<QWebSocket> socket_;
    QString session_;
    QString problem_;
    int nextId_ = 1;
    std::map<int, QJsonObject> answers_;
};
