// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

class QLabel;

// The About box: the program's name, the logo and the command station's firmware version.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int VersionControlId = 1042;
    static const char* const NoConnectionText;

    explicit CAboutDlg(QWidget* parent = nullptr);

    // Copied into the version line when the box opens.
    QString VersionText;

    QString ShownVersionText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* versionLabel_;
};
