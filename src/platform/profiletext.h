// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// Text helpers of the profile file. Inside the program text is UTF-8; a profile line is either
// UTF-8 or Windows code page 1252, decided line by line (a line that is valid UTF-8 is UTF-8).

bool IsValidUtf8(std::string_view bytes);
bool IsAscii(std::string_view bytes);

// Every byte has a meaning here: the five bytes that code page 1252 leaves undefined become the
// control characters of the same number, so decoding and encoding again gives the same bytes.
std::string Cp1252ToUtf8(std::string_view bytes);

// A character that code page 1252 cannot hold becomes '?', as the Windows conversion does; so do
// bytes that are not valid UTF-8.
std::string Utf8ToCp1252(std::string_view text);

// Blanks around names and values do not count (space, tab, CR, vertical tab, form feed).
std::string_view TrimBlanks(std::string_view text);

// The form in which names are compared: ASCII and Latin-1 capitals folded to small letters, so
// "LOCDEF_01" and "LocDef_01", or "ÄNDERUNG" and "änderung", are the same name.
std::string FoldName(std::string_view name);

// FoldName(name) == folded, without building the folded copy for plain ASCII names.
bool EqualsFolded(std::string_view name, std::string_view folded);
