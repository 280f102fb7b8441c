// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

// The entry point every fuzz target defines: libFuzzer calls it with each input, and the replay
// of the checked-in corpora calls it with each file. It returns 0; a fault aborts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
