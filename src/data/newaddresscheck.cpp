// SPDX-License-Identifier: GPL-3.0-or-later
#include "newaddresscheck.h"

#include <cctype>
#include <charconv>

#include "definitionmessages.h"
#include "messagesink.h"

CNewAddressCheck::CNewAddressCheck(MessageSink& messages, const int32_t* defined, int definedCount,
                                   const AddressRange& addresses)
    : messages_(messages), addresses_(addresses), defined_(defined), definedCount_(definedCount) {}

bool CNewAddressCheck::OnOK(const std::string& fieldText, int& enteredAddress) {
    if (fieldText.empty()) return Refuse(DefinitionMessages::EnterAddressText(addresses_));

    int value = 0;
    if (ReadInteger(fieldText, value)) {
        enteredAddress = value;
    } else {
        // Said in the words every dialog of the program uses for a field that wants a number.
        messages_.ShowMessage(DefinitionMessages::NotAnInteger, DefinitionMessages::MessageTitle,
                              MessageIcon::Warning, MessageButtons::Ok);
    }

    if (!addresses_.TakesNew(enteredAddress)) {
        return Refuse(DefinitionMessages::AddressRangeText(addresses_));
    }
    for (int p = 0; p < definedCount_; ++p) {
        if (defined_[p] == enteredAddress) return Refuse(DefinitionMessages::AddressInUse);
    }
    return true;
}

bool CNewAddressCheck::Refuse(const std::string& text) {
    messages_.Beep();
    messages_.ShowMessage(text, DefinitionMessages::MessageTitle, MessageIcon::Warning,
                          MessageButtons::Ok);
    return false;
}

bool CNewAddressCheck::ReadInteger(const std::string& text, int& value) {
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    // from_chars takes a minus but no plus; "+-5" is not a number.
    const bool plus = first != last && *first == '+';
    if (plus) ++first;
    if (first == last || (plus && *first == '-')) return false;
    int parsed = 0;
    const auto [stop, error] = std::from_chars(first, last, parsed);
    if (error != std::errc() || stop != last) return false;
    value = parsed;
    return true;
}
