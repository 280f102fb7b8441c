// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include "dibpicture.h"

class QIODevice;
class QPainter;

// A loco picture, drawn at its own size: a Windows bitmap read by the bitmap routines, or a PNG
// or JPEG file read by Qt's image readers. Which one a file is goes by its extension, never by
// guessing from its bytes, so a file that is not what its name says is refused like a broken one.
class CLocoPicture {
public:
    // The largest PNG or JPEG file read: far more than any loco picture needs.
    static constexpr qint64 MaxImageFileBytes = 16 * 1024 * 1024;
    // The widest and tallest PNG or JPEG picture taken. The lists read a picture on every draw,
    // on the window's thread, and show it at its own size in an item of 145 x 44 pixels: a photo
    // from a camera would take most of a second to decode each time, keys and all waiting,
    // and show only its top-left corner.
    static constexpr int MaxImageSide = 1024;

    // 1 when the picture was read; 0 leaves it empty, and Problem() says why.
    int LoadFile(const QString& path);
    // PNG ("png") or JPEG ("jpeg") bytes from an open device, up to MaxImageFileBytes of them.
    int LoadImage(QIODevice& device, const QByteArray& format);

    // Top-left corner at (x, y); nothing when no picture is loaded.
    void Draw(QPainter& surface, int x, int y) const;

    bool IsLoaded() const { return dib_.IsLoaded() || !image_.isNull(); }
    int Width() const;
    int Height() const;
    // Why the last load failed, as the operator is told it; empty after a load that succeeded.
    const QString& Problem() const { return problem_; }

private:
    int Fail(const QString& problem);

    CDibPicture dib_;
    QImage image_;
    QString problem_;
};
