// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Registers the program's compiled-in resources (the bitmaps under ":/bitmaps/"). They live in a
// static library, whose registration the linker would drop unless something calls it; every
// reader of a resource calls this first. Safe to call any number of times.
void RegisterMovenaResources();
