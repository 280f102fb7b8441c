// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Browser-Regler": switches the web server on and off, and hands out its address with the
// token as text and as a QR code. A new token makes every link handed out so far useless.
// It holds nothing of the desk, so the desk drives on while it is open.
class CBrowserThrottleDlg : public QDialog {
    Q_OBJECT
public:
    struct Actions {
        // Switches the server; returns whether it runs now.
        std::function<bool(bool on)> Switch;
        std::function<void()> NewToken;
        // The address with the token; empty while the server is off.
        std::function<QString()> Address;
        // Whether clients are let in without the token, and switching that.
        std::function<bool()> WithoutToken = {};
        std::function<void(bool without)> SetWithoutToken = {};
    };

    // Asked before a new key is made; the answer Enter gives is "Nein".
    static constexpr const char* NewTokenQuestion =
        "Alle geöffneten Seiten und verteilten Links hören auf zu gehen. Neuen Schlüssel "
        "erzeugen?";

    CBrowserThrottleDlg(Actions actions, QWidget* parent = nullptr);

    // What the dialog shows now, for tests.
    QString ShownAddress() const;
    bool ShowsQrCode() const;

private:
    bool ConfirmNewToken();
    void Refresh();

    Actions actions_;
    QCheckBox* enabled_;
    QCheckBox* withoutToken_;
    QLineEdit* address_;
    QLabel* qrCode_;
    QPushButton* newToken_;
};
