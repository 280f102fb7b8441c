// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>

#include "profiledocument.h"
#include "profilefile.h"
#include "profiletext.h"

namespace {

// An optional sign and the digits after it; the rest is ignored. Wraps like the 32-bit read of
// the Windows profile functions instead of overflowing.
int ParseProfileInt(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    }
    if (negative) value = 0u - value;
    return static_cast<int>(value);
}

// The document of what a read of the file gave; nullopt when the file exists but cannot be read.
std::optional<ProfileDocument> DocumentOf(ProfileFileRead read, const std::string& bytes) {
    switch (read) {
        case ProfileFileRead::Read:
            return ProfileDocument::Parse(bytes);
        case ProfileFileRead::Missing:
            return ProfileDocument();
        case ProfileFileRead::Failed:
            break;
    }
    return std::nullopt;
}

}  // namespace

struct Profile::State {
    int batchDepth = 0;
    // The encoding of the file as it was first read; it holds for the whole run.
    std::optional<ProfileDocument::Encoding> encoding;
    // While a Batch is open: the document, or nullopt when the file could not be read.
    std::optional<ProfileDocument> batchDocument;
    bool batchChanged = false;
    bool batchRefused = false;  // a write in the Batch met a file that could not be read
    bool writeFailure = false;
    FileAccess access = FileAccess::AsBefore;
    // While a Batch is open: the bytes its document stands for (empty when none were read).
    std::string batchBytes;
    // The document of the last Batch and the file's bytes when it ended. A Batch that finds the
    // file with exactly these bytes takes the document instead of parsing the bytes again: the
    // load and the close of the roster follow one another.
    std::optional<ProfileDocument> lastDocument;
    std::string lastBytes;

    std::optional<std::string> Lookup(const std::string& path, std::string_view section,
                                      std::string_view key) const {
        if (batchDepth > 0) {
            if (!batchDocument) return std::nullopt;
            return batchDocument->Value(section, key);
        }
        std::string bytes;
        if (ReadProfileFile(path, bytes) != ProfileFileRead::Read) return std::nullopt;
        return ProfileDocument::ValueIn(bytes, section, key);
    }

    // The file's document, written in the encoding it was first read in.
    std::optional<ProfileDocument> Load(const std::string& path) {
        std::string bytes;
        const ProfileFileRead read = ReadProfileFile(path, bytes);
        return Adopt(read, bytes);
    }
    std::optional<ProfileDocument> Adopt(ProfileFileRead read, const std::string& bytes) {
        std::optional<ProfileDocument> document = DocumentOf(read, bytes);
        if (!document) return document;
        if (!encoding) encoding = document->NewLineEncoding();
        document->KeepEncoding(*encoding);
        return document;
    }
};

Profile::Profile(std::string path) : path_(std::move(path)), state_(std::make_unique<State>()) {}

Profile::~Profile() = default;

int Profile::GetProfileInt(std::string_view section, std::string_view key, int defaultValue) const {
    const std::optional<std::string> value = state_->Lookup(path_, section, key);
    if (!value || value->empty()) return defaultValue;
    return ParseProfileInt(*value);
}

std::string Profile::GetProfileString(std::string_view section, std::string_view key,
                                      std::string_view defaultValue) const {
    const std::optional<std::string> value = state_->Lookup(path_, section, key);
    return value ? *value : std::string(defaultValue);
}

std::vector<Profile::Section> Profile::GetProfileSections(const ProfileNameSet& sections) const {
    std::vector<ProfileDocument::KeyValues> keys;
    if (state_->batchDepth > 0) {
        if (state_->batchDocument) keys = state_->batchDocument->SectionKeys(sections);
    } else {
        std::string bytes;
        if (ReadProfileFile(path_, bytes) == ProfileFileRead::Read) {
            keys = ProfileDocument::Parse(bytes).SectionKeys(sections);
        }
    }
    std::vector<Section> read(sections.Size());
    for (std::size_t n = 0; n < keys.size(); ++n) {
        // A definition asks for some thirty keys of its section: sorted once, each read is a
        // binary search instead of a walk through all of them.
        std::stable_sort(keys[n].begin(), keys[n].end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        read[n].keys_ = std::move(keys[n]);
    }
    return read;
}

std::vector<std::string> Profile::GetProfileSectionNames() const {
    if (state_->batchDepth > 0) {
        return state_->batchDocument ? state_->batchDocument->SectionNames()
                                     : std::vector<std::string>();
    }
    std::string bytes;
    if (ReadProfileFile(path_, bytes) != ProfileFileRead::Read) return {};
    return ProfileDocument::Parse(bytes).SectionNames();
}

const std::string* Profile::Section::Find(std::string_view key) const {
    if (keys_.empty()) return nullptr;
    const std::string folded = FoldName(TrimBlanks(key));
    const auto match = std::lower_bound(
        keys_.begin(), keys_.end(), folded,
        [](const std::pair<std::string, std::string>& entry, const std::string& name) {
            return entry.first < name;
        });
    return match != keys_.end() && match->first == folded ? &match->second : nullptr;
}

int Profile::Section::GetInt(std::string_view key, int defaultValue) const {
    const std::string* value = Find(key);
    if (value == nullptr || value->empty()) return defaultValue;
    return ParseProfileInt(*value);
}

std::string Profile::Section::GetString(std::string_view key, std::string_view defaultValue) const {
    const std::string* value = Find(key);
    return value != nullptr ? *value : std::string(defaultValue);
}

bool Profile::WriteProfileInt(std::string_view section, std::string_view key, int value) {
    if (!ProfileDocument::IsValidSectionName(section) || !ProfileDocument::IsValidKeyName(key)) {
        return false;
    }
    const std::string text = std::to_string(value);
    return Apply([&](ProfileDocument& document) { return document.SetValue(section, key, text); });
}

bool Profile::WriteProfileString(std::string_view section, const char* key,
                                 const std::string& value) {
    if (!ProfileDocument::IsValidSectionName(section) || key == nullptr ||
        !ProfileDocument::IsValidKeyName(key)) {
        return false;
    }
    return Apply([&](ProfileDocument& document) { return document.SetValue(section, key, value); });
}

bool Profile::WriteProfileString(std::string_view section, const char* key, const char* value) {
    if (!ProfileDocument::IsValidSectionName(section)) return false;
    if (key == nullptr) {
        return Apply([&](ProfileDocument& document) { return document.DeleteSection(section); });
    }
    if (!ProfileDocument::IsValidKeyName(key)) return false;
    if (value == nullptr) {
        return Apply([&](ProfileDocument& document) { return document.DeleteKey(section, key); });
    }
    return Apply([&](ProfileDocument& document) { return document.SetValue(section, key, value); });
}

bool Profile::WriteProfileKeys(std::string_view section,
                               const std::vector<std::pair<std::string_view, std::string>>& values) {
    if (!ProfileDocument::IsValidSectionName(section)) return false;
    const auto valid = [](const auto& keyValue) {
        return ProfileDocument::IsValidKeyName(keyValue.first);
    };
    if (std::all_of(values.begin(), values.end(), valid)) {
        return Apply([&](ProfileDocument& document) { return document.SetValues(section, values); });
    }
    ProfileDocument::KeyValueList writable;
    std::copy_if(values.begin(), values.end(), std::back_inserter(writable), valid);
    Apply([&](ProfileDocument& document) { return document.SetValues(section, writable); });
    return false;
}

bool Profile::DeleteProfileKeys(const ProfileNameSet& sections, const ProfileNameSet& keys) {
    // A name that no section or key line can have matches nothing: no check of its own needed.
    return Apply([&](ProfileDocument& document) { return document.DeleteKeys(sections, keys); });
}

bool Profile::KeepOwnerOnly() {
    state_->access = FileAccess::OwnerOnly;
    return RestrictToOwner(path_);
}

bool Profile::TakeWriteFailure() {
    const bool failed = state_->writeFailure;
    state_->writeFailure = false;
    return failed;
}

template <typename Change>
bool Profile::Apply(Change change) {
    if (state_->batchDepth > 0) {
        if (!state_->batchDocument) {
            state_->writeFailure = true;
            state_->batchRefused = true;
            return false;
        }
        if (change(*state_->batchDocument)) state_->batchChanged = true;
        return true;
    }
    // An unreadable file is left alone: writing it over would lose everything in it.
    std::optional<ProfileDocument> document = state_->Load(path_);
    if (!document) {
        state_->writeFailure = true;
        return false;
    }
    if (!change(*document)) return true;
    if (!ReplaceFileAtomically(path_, document->Serialize(), state_->access)) {
        state_->writeFailure = true;
        return false;
    }
    return true;
}

void Profile::BeginBatch() {
    if (state_->batchDepth++ > 0) return;
    State& state = *state_;
    std::string bytes;
    const ProfileFileRead read = ReadProfileFile(path_, bytes);
    if (read == ProfileFileRead::Read && state.lastDocument && bytes == state.lastBytes) {
        // Unchanged since the last Batch: its document is this file's.
        state.batchDocument = std::move(state.lastDocument);
        state.batchBytes = std::move(bytes);
    } else {
        state.batchDocument = state.Adopt(read, bytes);
        state.batchBytes = read == ProfileFileRead::Read ? std::move(bytes) : std::string();
    }
    state.lastDocument.reset();
    state.lastBytes.clear();
    state.batchChanged = false;
    state.batchRefused = false;
}

bool Profile::EndBatch() {
    if (--state_->batchDepth > 0) return true;
    State& state = *state_;
    bool ok = !state.batchRefused;
    if (state.batchDocument && state.batchChanged) {
        state.batchBytes = state.batchDocument->Serialize();
        ok = ReplaceFileAtomically(path_, state.batchBytes, state.access);
        if (!ok) state.writeFailure = true;
    }
    // Kept for the next Batch only while it stands for bytes that are in the file.
    if (ok && state.batchDocument && !state.batchBytes.empty()) {
        state.lastDocument = std::move(state.batchDocument);
        state.lastBytes = std::move(state.batchBytes);
    }
    state.batchDocument.reset();
    state.batchBytes.clear();
    state.batchChanged = false;
    return ok;
}

Profile::Batch::Batch(Profile& profile) : profile_(profile) { profile_.BeginBatch(); }

Profile::Batch::~Batch() {
    if (!committed_) profile_.EndBatch();
}

bool Profile::Batch::Commit() {
    if (committed_) return true;
    committed_ = true;
    return profile_.EndBatch();
}
