// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The file of a loco picture: the name plus ".BMP" in the images folder (a path ending with
// '/'). Names and extension are compared without regard to case, since roster names and picture
// files often differ in case, so "Lok1.bmp" is found for the name "Lok1". An exact match is taken
// first. A name that ends in ".png", ".jpg" or ".jpeg" names a PNG or JPEG file by its whole
// file name, found the same way, when there is no bitmap of that name plus ".BMP": a roster that
// worked before finds the same files.
// Empty when there is no such file, or when the name holds a '/': a picture name is a plain
// file name and never reaches outside the images folder.
QString FindPictureFile(const QString& imagesFolder, const QString& pictureName);

// True for a name that ends in ".png", ".jpg" or ".jpeg", in any case.
bool NamesImageFile(const QString& pictureName);

// What a file picked for a loco's picture means to the roster.
struct PictureChoice {
    enum class Result {
        Taken,        // Name names the file
        Outside,      // not directly in the images folder: no name can reach it
        Unsupported,  // neither a BMP nor a PNG or JPEG file by its extension
        Ambiguous,    // its name would find another file of the folder first
    };
    Result Outcome = Result::Outside;
    // The picture name the roster keeps: a bitmap's name without ".bmp", a PNG's or JPEG's whole
    // file name.
    QString Name;
};

// The picture name for a file picked in a file dialog, when the lookup above finds that very
// file by it.
PictureChoice PictureNameForFile(const QString& imagesFolder, const QString& file);
