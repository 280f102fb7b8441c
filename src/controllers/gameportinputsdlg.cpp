// SPDX-License-Identifier: GPL-3.0-or-later
#include "gameportinputsdlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gameportinput.h"
#include "monitortexts.h"
#include "qtoneshottimers.h"

namespace {
constexpr const char* GroupTitles[] = {"Input 1   (AX)", "Input 2   (AY)", "Input 3   (BX)",
                                       "Input 4   (BY)"};
// The monitor shows where the middle of each axis lies, whatever mode the desk drives in.
constexpr int CentredMode = 1;
}  // namespace

CGameportInputsDlg::CGameportInputsDlg(CGameportInput& gameport, QWidget* parent)
    : QDialog(parent),
      gameport_(gameport),
      timers_(new QtOneShotTimers([this](int id) { OnTimer(id); }, this)) {
    setWindowTitle("Gameport Inputs");
    setObjectName("GameportInputsDialog");
    // 201 x 188 dialog units of a 10-point dialog font.
    resize(352, 376);

    auto* layout = new QVBoxLayout(this);
    for (int axis = 0; axis < 4; ++axis) {
        auto* group = new QGroupBox(QString::fromUtf8(GroupTitles[axis]), this);
        auto* groupLayout = new QVBoxLayout(group);
        fields_[axis] = new QLabel("-----", group);
        fields_[axis]->setObjectName(QString("control%1").arg(FirstFieldId + axis));
        groupLayout->addWidget(fields_[axis]);

        auto* buttons = new QHBoxLayout;
        auto* upper = new QPushButton("Obere Endstellung setzen", group);
        upper->setObjectName(QString("control%1").arg(FirstButtonId + 2 * axis));
        upper->setAutoDefault(false);
        connect(upper, &QPushButton::clicked, this, [this, axis] { gameport_.SetUpperEnd(axis); });
        auto* lower = new QPushButton("Untere Endstellung setzen", group);
        lower->setObjectName(QString("control%1").arg(FirstButtonId + 2 * axis + 1));
        lower->setAutoDefault(false);
        connect(lower, &QPushButton::clicked, this, [this, axis] { gameport_.SetLowerEnd(axis); });
        buttons->addWidget(upper);
        buttons->addWidget(lower);
        groupLayout->addLayout(buttons);
        layout->addWidget(group);
    }

    auto* close = new QPushButton("Beenden", this);
    close->setObjectName("control1");
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(close);
    closeRow->addStretch();
    layout->addLayout(closeRow);

    timers_->Arm(RefreshTimerId, FirstRefreshMs);
}

void CGameportInputsDlg::OnTimer(int id) {
    if (id != RefreshTimerId) return;
    timers_->Cancel(RefreshTimerId);
    int resultA = 0;
    int resultB = 0;
    gameport_.Poll(CentredMode, resultA, resultB);
    const auto texts = GameportMonitorTexts(gameport_, resultA, resultB);
    for (int axis = 0; axis < 4; ++axis) {
        fields_[axis]->setText(QString::fromStdString(texts[axis]));
    }
    timers_->Arm(RefreshTimerId, RefreshMs);
}

QString CGameportInputsDlg::FieldText(int axis) const { return fields_[axis]->text(); }
