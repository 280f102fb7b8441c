// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QTimer>

class CLogoButton;

// The borderless start-up picture: shown modally for three seconds, or until Enter (OK) or
// Escape (Cancel). Start-up goes on the same way whichever ends it.
class CSplashDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int DefaultDurationMs = 3000;

    explicit CSplashDlg(int durationMs = DefaultDurationMs, QWidget* parent = nullptr);

    int DurationMs() const { return durationMs_; }
    CLogoButton* LogoButton() const { return logo_; }

    // A key that ends the splash early also ends its timer, so that the timer cannot end a
    // later run or change the result.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int durationMs_;
    CLogoButton* logo_;
    QTimer timer_;
};
