// SPDX-License-Identifier: GPL-3.0-or-later
#include "locodefinitionseditor.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>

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
    return position_ >= 0 && position_ < doc_.DefinedCount;
}

void CLocoDefinitionsEditor::ShowDefinition() {
    DefinitionTexts texts;
    if (HasDefinition()) {
        shownAddress_ = static_cast<uint8_t>(doc_.DefinedAddresses[position_] & 0xFF);
        name_ = doc_.Name[shownAddress_];
        bitmap_ = doc_.Bitmap[shownAddress_];
        texts.Address = std::to_string(shownAddress_);
        texts.Name = name_;
        texts.Bitmap = bitmap_;
        for (int i = 0; i < CMovenaDoc::SpeedSteps; ++i) {
            texts.Speeds[i] = std::to_string(doc_.Kmh[shownAddress_][i]);
        }
        texts.Acceleration = FormatSeconds(doc_.Acceleration[shownAddress_]);
        texts.Braking = FormatSeconds(doc_.Braking[shownAddress_]);
    } else {
        // No definition: nothing to show and nothing that could be stored.
        shownAddress_ = 0;
        name_.clear();
        bitmap_.clear();
        texts.Editable = false;
    }
    fields_.Fill(texts);
    // Filling the fields is not an edit.
    ChangedMark = 0;
}

void CLocoDefinitionsEditor::StoreDefinition() {
    if (!HasDefinition()) return;
    const DefinitionTexts texts = fields_.Read();
    name_ = texts.Name;
    bitmap_ = texts.Bitmap;
    doc_.Name[shownAddress_] = name_;
    doc_.Bitmap[shownAddress_] = bitmap_;
    for (int i = 0; i < CMovenaDoc::SpeedSteps; ++i) {
        int32_t& kmh = doc_.Kmh[shownAddress_][i];
        kmh = ParseSpeed(texts.Speeds[i], kmh);
    }
    int32_t& acceleration = doc_.Acceleration[shownAddress_];
    acceleration = ParseSeconds(texts.Acceleration, acceleration);
    int32_t& braking = doc_.Braking[shownAddress_];
    braking = ParseSeconds(texts.Braking, braking);
}

int CLocoDefinitionsEditor::AskToStore() {
    if (ChangedMark != 1) return 1;
    // Cleared before asking: after a Cancel the texts stay but no longer count as edited.
    ChangedMark = 0;
    const MessageAnswer answer =
        messages_.ShowMessage(DefinitionMessages::AskStore, DefinitionMessages::MessageTitle,
                              MessageIcon::Question, MessageButtons::OkCancel);
    if (answer == MessageAnswer::Cancel) return 0;
    StoreDefinition();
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
    if (position_ + 1 >= doc_.DefinedCount) {
        // An empty list keeps position 0 rather than going before the first entry.
        position_ = doc_.DefinedCount > 0 ? doc_.DefinedCount - 1 : 0;
        messages_.Beep();
        return;
    }
    if (AskToStore() == 0) return;
    ++position_;
    ShowDefinition();
}

void CLocoDefinitionsEditor::OnNewLoco() {
    // No question: edits of the definition shown so far are dropped.
    const std::optional<int> address =
        prompt_.AskNewAddress(doc_.DefinedAddresses.data(), doc_.DefinedCount);
    if (!address || doc_.AppendDefined(*address) == 0) return;
    position_ = doc_.DefinedCount - 1;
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
    position_ = doc_.DefinedCount > 0 ? doc_.DefinedCount - 1 : 0;
    ShowDefinition();
}

int CLocoDefinitionsEditor::OnOK() { return AskToStore(); }

int32_t CLocoDefinitionsEditor::ParseSpeed(const std::string& text, int32_t previous) {
    const std::string head = text.substr(0, SpeedTextLimit);
    const char* begin = head.c_str();
    char* end = nullptr;
    const long long value = std::strtoll(begin, &end, 10);
    if (end == begin) return previous;
    // Fifteen digits do not fit 32 bits; such a value stands at the nearest end of the range.
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

std::string CLocoDefinitionsEditor::FormatSeconds(int32_t tenths) {
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) text += "," + std::to_string(tenths % 10);
    return text;
}

int32_t CLocoDefinitionsEditor::ParseSeconds(const std::string& text, int32_t previous) {
    const auto digit = [&text](std::size_t i) {
        return i < text.size() && text[i] >= '0' && text[i] <= '9';
    };
    std::size_t at = text.find_first_not_of(" \t");
    if (at == std::string::npos) return previous;
    const bool negative = text[at] == '-';
    if (negative || text[at] == '+') ++at;

    // Whole seconds, held at a bound far above the limit so that no count of digits overflows.
    constexpr int64_t SecondsBound = 100000;
    int64_t seconds = 0;
    const bool wholeDigits = digit(at);
    for (; digit(at); ++at) seconds = std::min(SecondsBound, seconds * 10 + (text[at] - '0'));
    // Tenths and hundredths count (the hundredths round); further digits do not.
    int64_t hundredths = 0;
    bool fractionDigits = false;
    if (at < text.size() && (text[at] == ',' || text[at] == '.')) {
        ++at;
        for (int64_t weight = 10; digit(at); ++at, weight /= 10) {
            hundredths += (text[at] - '0') * weight;
            fractionDigits = true;
        }
    }
    if (!wholeDigits && !fractionDigits) return previous;
    if (negative) return 0;
    return CMovenaDoc::LimitMomentum((seconds * 100 + hundredths + 5) / 10);
}
