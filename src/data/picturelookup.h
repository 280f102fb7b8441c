// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The file of a loco picture: the name plus ".BMP" in the images folder (a path ending with
// '/'). Names and extension are compared without regard to case, since roster names and picture
// files often differ in case, so "Lok1.bmp" is found for the name "Lok1". An exact match is taken
// first.
// Empty when there is no such file, or when the name holds a '/': a picture name is a plain
// file name and never reaches outside the images folder.
QString FindPictureFile(const QString& imagesFolder, const QString& pictureName);
