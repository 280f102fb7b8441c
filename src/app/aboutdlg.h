// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

class QLabel;

// The About box: the program's name and version, the logo, where the profile lives, and the
// command station's firmware version.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int VersionControlId = 1042;
    static const char* const NoConnectionText;
    static const char* const Title;
    // "Movena 1.0": the program's own version, set by the build.
    static QString ProgramText();

    explicit CAboutDlg(QWidget* parent = nullptr);

    // Copied into the version line when the box opens.
    QString VersionText;
    // The profile's path, copied into its line when the box opens; empty: no profile at all.
    QString ProfilePath;

    QString ShownVersionText() const;
    QString ShownProfileText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* versionLabel_;
    QLabel* profileLabel_;
};
