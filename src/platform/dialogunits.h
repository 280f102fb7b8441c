// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

// Dialog layouts are given in dialog units: a quarter of the dialog font's average character
// width across, an eighth of its character height down.
QSize DialogBaseUnits(const QFont& font);
QRect DialogUnitsToPixels(const QRect& dialogUnits, QSize baseUnits);
