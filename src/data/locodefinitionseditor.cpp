// SPDX-License-Identifier: GPL-3.0-or-later
#include "locodefinitionseditor.h"

#include <optional>
#include <string>
#include <utility>

#include "definitionfields.h"
#include "definitionmessages.h"
#include "messagesink.h"
#include "movenadoc.h"
#include "newaddressprompt.h"

CLocoDefinitionsEditor::CLocoDefinitionsEditor(CMovenaDoc& doc, MessageSink& messages,
                                               DefinitionFields& fields, NewAddressPrompt& prompt)
    : doc_(doc), messages_(messages), fields_(fields), prompt_(prompt) {}

void CLocoDefinitionsEditor::OnInitDialog() {
    position_ = 0;
    ShowDefinition();
}

bool CLocoDefinitionsEditor::HasDefinition() const {
    return position_ >= 0 && position_ < doc_.DefinedCount();
}

void CLocoDefinitionsEditor::ShowDefinition() {
    DefinitionTexts texts;
    if (HasDefinition()) {
        shownAddress_ = doc_.DefinedAddresses[static_cast<std::size_t>(position_)];
        const LocoDefinition& loco = doc_.Definition(shownAddress_);
        name_ = loco.Name;
        bitmap_ = loco.Bitmap;
        texts.Address = std::to_string(shownAddress_);
        texts.Name = name_;
        texts.Bitmap = bitmap_;
        for (int i = 0; i < CMovenaDoc::SpeedSteps; ++i) {
            texts.Speeds[i] = std::to_string(loco.Kmh[i]);
        }
        texts.Acceleration = FormatSeconds(loco.Acceleration);
        texts.Braking = FormatSeconds(loco.Braking);
        functions_ = LocoFunctions::Of(doc_, shownAddress_);
    } else {
        // No definition: nothing to show and nothing that could be stored.
        shownAddress_ = 0;
        name_.clear();
        bitmap_.clear();
        functions_ = LocoFunctions();
        texts.Editable = false;
    }
    fields_.Fill(texts);
    // Filling the fields is not an edit.
    ChangedMark = 0;
}

void CLocoDefinitionsEditor::StoreDefinition() {
    if (!HasDefinition()) return;
    LocoDefinition* loco = doc_.EditDefinition(shownAddress_);
    if (loco == nullptr) return;
    const DefinitionTexts texts = fields_.Read();
    name_ = texts.Name;
    bitmap_ = texts.Bitmap;
    loco->Name = name_;
    loco->Bitmap = bitmap_;
    for (int i = 0; i < CMovenaDoc::SpeedSteps; ++i) {
        if (const std::optional<int32_t> kmh = ParseSpeed(texts.Speeds[i])) {
            loco->Kmh[i] = *kmh;
        }
    }
    if (const std::optional<int32_t> tenths = ParseSeconds(texts.Acceleration)) {
        loco->Acceleration = *tenths;
    }
    if (const std::optional<int32_t> tenths = ParseSeconds(texts.Braking)) {
        loco->Braking = *tenths;
    }
    functions_.StoreInto(*loco);
}

void CLocoDefinitionsEditor::SetFunctions(const LocoFunctions& functions) {
    if (!HasDefinition() || functions == functions_) return;
    functions_ = functions;
    ChangedMark = 1;
}

int CLocoDefinitionsEditor::AskToStore() {
    if (ChangedMark != 1) return 1;
    // The mark stays until the edits are stored or dropped: after "Abbrechen" every way away
    // asks again.
    const MessageAnswer answer =
        messages_.ShowMessage(DefinitionMessages::AskStore, DefinitionMessages::MessageTitle,
                              MessageIcon::Question, MessageButtons::YesNoCancel);
    if (answer == MessageAnswer::Cancel) return 0;
    if (answer == MessageAnswer::No) {
        // Dropped: the fields show the stored definition again, whatever comes next (a cancelled
        // "Neue Lok" stays on this loco).
        ShowDefinition();
        return 1;
    }
    // A km/h the desk cannot show is refused with its step named; the operator mends it first.
    const DefinitionTexts texts = fields_.Read();
    for (int i = 0; i < CMovenaDoc::SpeedSteps; ++i) {
        if (ParseSpeed(texts.Speeds[i])) continue;
        messages_.ShowMessage(DefinitionMessages::SpeedRangeText(i),
                              DefinitionMessages::MessageTitle, MessageIcon::Warning,
                              MessageButtons::Ok);
        return 0;
    }
    for (const auto& [time, label] : {std::pair{&texts.Acceleration, "Anfahren (s)"},
                                      std::pair{&texts.Braking, "Bremsen (s)"}}) {
        if (ParseSeconds(*time)) continue;
        messages_.ShowMessage(DefinitionMessages::MomentumRangeText(label),
                              DefinitionMessages::MessageTitle, MessageIcon::Warning,
                              MessageButtons::Ok);
        return 0;
    }
    StoreDefinition();
    ChangedMark = 0;
    return 1;
}

void CLocoDefinitionsEditor::OnPrevious() {
    if (position_ <= 0) {
        position_ = 0;
        messages_.Beep();
        return;
    }
    if (AskToStore() == 0) return;
    --position_;
    ShowDefinition();
}

void CLocoDefinitionsEditor::OnNext() {
    if (position_ + 1 >= doc_.DefinedCount()) {
        // An empty list keeps position 0 rather than going before the first entry.
        position_ = doc_.DefinedCount() > 0 ? doc_.DefinedCount() - 1 : 0;
        messages_.Beep();
        return;
    }
    if (AskToStore() == 0) return;
    ++position_;
    ShowDefinition();
}

void CLocoDefinitionsEditor::OnNewLoco() {
    // The definition shown so far keeps its edits, or the operator stays with it.
    if (AskToStore() == 0) return;
    const std::optional<int> address =
        prompt_.AskNewAddress(doc_.DefinedAddresses.data(), doc_.DefinedCount(), doc_.Addresses());
    if (!address || doc_.AppendDefined(*address) == 0) return;
    position_ = doc_.DefinedCount() - 1;
    ShowDefinition();
}

void CLocoDefinitionsEditor::OnDeleteLoco() {
    if (!HasDefinition()) {
        messages_.Beep();
        return;
    }
    const MessageAnswer answer =
        messages_.ShowMessage(DefinitionMessages::AskDelete, DefinitionMessages::MessageTitle,
                              MessageIcon::Question, MessageButtons::OkCancel);
    if (answer == MessageAnswer::Cancel) return;
    doc_.RemoveDefinedAt(position_);
    position_ = doc_.DefinedCount() > 0 ? doc_.DefinedCount() - 1 : 0;
    ShowDefinition();
}

int CLocoDefinitionsEditor::OnOK() { return AskToStore(); }

int CLocoDefinitionsEditor::OnCancel() { return AskToStore(); }

std::optional<int32_t> CLocoDefinitionsEditor::ParseSpeed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    const std::size_t last = text.find_last_not_of(' ');
    const std::string digits = text.substr(first, last - first + 1);
    if (digits.size() > MaxSpeedDigits) return std::nullopt;
    int32_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = 10 * value + (c - '0');
    }
    return value;
}

std::string CLocoDefinitionsEditor::FormatSeconds(int32_t tenths) {
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) text += "," + std::to_string(tenths % 10);
    return text;
}

std::optional<int32_t> CLocoDefinitionsEditor::ParseSeconds(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return 0;
    const std::size_t last = text.find_last_not_of(' ');
    const std::string time = text.substr(first, last - first + 1);
    const std::size_t comma = time.find_first_of(",.");
    const std::string whole = time.substr(0, comma);
    const std::string tenth = comma == std::string::npos ? "" : time.substr(comma + 1);
    const auto digits = [](const std::string& part) {
        return part.find_first_not_of("0123456789") == std::string::npos;
    };
    // Two digits are a minute already; a decimal comma takes exactly one digit after it.
    if (whole.empty() || whole.size() > 2 || !digits(whole)) return std::nullopt;
    if (comma != std::string::npos && (tenth.size() != 1 || !digits(tenth))) return std::nullopt;
    const int32_t tenths = 10 * std::stoi(whole) + (tenth.empty() ? 0 : tenth[0] - '0');
    if (tenths > CMovenaDoc::MaxMomentumTenths) return std::nullopt;
    return tenths;
}
