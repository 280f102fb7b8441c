// SPDX-License-Identifier: GPL-3.0-or-later
// Profile files: the document reads its roster from the profile, writes it back at close, and
// a second document reads the same roster from what was written. The profile file lives in
// memory here: this file stands in for the two disk routines of the profile layer, so the
// linker never takes the disk versions for this program.
#include <cstdlib>
#include <optional>
#include <string>

#include "fuzzentry.h"
#include "movenadoc.h"
#include "profile.h"
#include "profiledocument.h"
#include "profilefile.h"
#include "profiletext.h"

namespace {

std::optional<std::string> memoryFile;
const std::string MemoryPath = "memory/Movena.ini";

void Check(bool condition) {
    if (!condition) std::abort();
}

// A value as it comes back after a write: a line break inside it is written as a blank, and
// blanks at its ends are not part of it.
std::string Rewritten(const std::string& value) {
    std::string text = value;
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return std::string(TrimBlanks(text));
}

void ExpectSameRoster(const CMovenaDoc& a, const CMovenaDoc& b) {
    Check(a.DefinedCount() == b.DefinedCount());
    for (int p = 0; p < a.DefinedCount(); ++p) {
        const int address = a.DefinedAddresses[p];
        Check(address == b.DefinedAddresses[p]);
        Check(Rewritten(a.Definition(address).Name) == b.Definition(address).Name);
        Check(Rewritten(a.Definition(address).Bitmap) == b.Definition(address).Bitmap);
        Check(a.Definition(address).Kmh == b.Definition(address).Kmh);
    }
    for (int i = 0; i < CMovenaDoc::SlotCount; ++i) Check(a.Slots[i].Address == b.Slots[i].Address);
}

}  // namespace

ProfileFileRead ReadProfileFile(const std::string& path, std::string& bytes) {
    if (path != MemoryPath || !memoryFile) return ProfileFileRead::Missing;
    bytes = *memoryFile;
    return ProfileFileRead::Read;
}

bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, FileAccess) {
    if (path != MemoryPath) return false;
    memoryFile = std::string(bytes);
    return true;
}

// The file in memory has no permissions to take away.
bool RestrictToOwner(const std::string& path) { return path == MemoryPath; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // A document that is not touched gives back its bytes unchanged.
    Check(ProfileDocument::Parse(bytes).Serialize() == bytes);

    memoryFile = std::string(bytes);
    Profile profile(MemoryPath);
    CMovenaDoc loaded(profile);
    Check(loaded.OnCloseDocument());
    CMovenaDoc reloaded(profile);
    const std::string written = *memoryFile;
    Check(reloaded.OnCloseDocument());
    ExpectSameRoster(loaded, reloaded);
    // Closing again changes nothing more.
    Check(*memoryFile == written);
    return 0;
}
