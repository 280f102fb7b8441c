// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <string>

class QFontMetrics;

// One loco as the loco lists show it: the name with the address beside it, and its picture.
struct LocoItem {
    int Address = 0;
    std::string Name;         // UTF-8
    std::string PictureName;  // without folder; see FindPictureFile
};

// "BR 218 Diesellok (3)"; a loco without a name shows its address alone, "(3)".
QString LocoItemText(const LocoItem& loco);

// The text in at most width pixels: the name is cut short with an ellipsis, the address is
// always shown whole, as it is what tells two locos of one name apart.
QString FittedLocoItemText(const LocoItem& loco, const QFontMetrics& metrics, int width);
