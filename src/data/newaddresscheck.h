// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

class MessageSink;

// The checks of the new-address dialog's OK, in the order the operator meets them: an empty
// field, a text that is not a whole number, an address outside 1..98, an address already listed.
class CNewAddressCheck {
public:
    static constexpr int LowestAddress = 1;
    static constexpr int HighestAddress = 98;

    // defined: the list of defined addresses, of which the first definedCount entries count.
    CNewAddressCheck(MessageSink& messages, const int32_t* defined, int definedCount);

    // True when the dialog may close with OK. enteredAddress takes the field's number when the
    // text is one and keeps its value otherwise, so the range and list checks then refuse it
    // again (it is -1 or an address refused before).
    bool OnOK(const std::string& fieldText, int& enteredAddress);

    // The field's text as a whole decimal number, blanks around it allowed.
    static bool ReadInteger(const std::string& text, int& value);

private:
    bool Refuse(const char* text);

    MessageSink& messages_;
    const int32_t* defined_;
    int definedCount_;
};
