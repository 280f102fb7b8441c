// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>

// A QR code of the text for a phone's camera: black modules on white with the quiet zone the
// readers need, each module a square of modulePixels. A null image when the text does not fit
// a QR code.
QImage MakeQrCode(const QString& text, int modulePixels = 4);
