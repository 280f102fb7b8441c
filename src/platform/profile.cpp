// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile.h"

#include <cstdint>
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

// The document of the file; nullopt when the file exists but cannot be read.
std::optional<ProfileDocument> LoadDocument(const std::string& path) {
    std::string bytes;
    switch (ReadProfileFile(path, bytes)) {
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
        std::optional<ProfileDocument> document = LoadDocument(path);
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

Profile::Section Profile::GetProfileSection(std::string_view section) const {
    Section read;
    if (state_->batchDepth > 0) {
        if (state_->batchDocument) read.keys_ = state_->batchDocument->SectionKeys(section);
        return read;
    }
    std::string bytes;
    if (ReadProfileFile(path_, bytes) == ProfileFileRead::Read) {
        read.keys_ = ProfileDocument::Parse(bytes).SectionKeys(section);
    }
    return read;
}

const std::string* Profile::Section::Find(std::string_view key) const {
    if (keys_.empty()) return nullptr;
    const std::string_view trimmed = TrimBlanks(key);
    for (const auto& [name, value] : keys_) {
        if (EqualsFolded(trimmed, name)) return &value;
    }
    return nullptr;
}

int Profile::Section::GetInt(std::string_view key, int defaultValue) const {
    const std::string* value = Find(key);
    if (value == nullptr || value->empty()) return defaultValue;
    return ParseProfileInt(*value);
}

std::string Profile::Section::GetString(std::string_view key,
                                        std::string_view defaultValue) const {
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

bool Profile::DeleteProfileKeys(std::string_view section,
                                const std::vector<std::string_view>& keys) {
    // A name no key line can have matches nothing, so the keys need no check of their own.
    if (!ProfileDocument::IsValidSectionName(section)) return false;
    return Apply([&](ProfileDocument& document) { return document.DeleteKeys(section, keys); });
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
    if (!ReplaceFileAtomically(path_, document->Serialize())) {
        state_->writeFailure = true;
        return false;
    }
    return true;
}

void Profile::BeginBatch() {
    if (state_->batchDepth++ > 0) return;
    state_->batchDocument = state_->Load(path_);
    state_->batchChanged = false;
    state_->batchRefused = false;
}

bool Profile::EndBatch() {
    if (--state_->batchDepth > 0) return true;
    bool ok = !state_->batchRefused;
    if (state_->batchDocument && state_->batchChanged) {
        ok = ReplaceFileAtomically(path_, state_->batchDocument->Serialize());
        if (!ok) state_->writeFailure = true;
    }
    state_->batchDocument.reset();
    state_->batchChanged = false;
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
