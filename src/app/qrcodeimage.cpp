// SPDX-License-Identifier: GPL-3.0-or-later
#include "qrcodeimage.h"

#include <qrencode.h>

#include <memory>

namespace {
// Readers want four modules of white around the code.
constexpr int QuietZone = 4;
}  // namespace

QImage MakeQrCode(const QString& text, int modulePixels) {
    const QByteArray bytes = text.toUtf8();
    // Medium error correction: enough for a screen photographed at an angle.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code) return {};
    const int modules = code->width + 2 * QuietZone;
    QImage image(modules * modulePixels, modules * modulePixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Bit 0 of each byte is the module's colour; the other bits say what it is for.
            if ((code->data[y * code->width + x] & 1) == 0) continue;
            for (int dy = 0; dy < modulePixels; ++dy) {
                for (int dx = 0; dx < modulePixels; ++dx) {
                    image.setPixel((x + QuietZone) * modulePixels + dx,
                                   (y + QuietZone) * modulePixels + dy, qRgb(0, 0, 0));
                }
            }
        }
    }
    return image;
}
