// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "addressrange.h"

class MessageSink;

// The checks of the new-address dialog's OK, in the order the operator meets them: an empty
// field, a text that is not a whole number, an address the station family's range does not take
// for a new loco (1..98 on the first family, 1..10239 on DCC-EX), an address already listed.
class CNewAddressCheck {
public:
    // defined: the list of defined addresses, of which the first definedCount entries count.
    CNewAddressCheck(MessageSink& messages, const int32_t* defined, int definedCount,
                     const AddressRange& addresses = AddressRange::Velmora());

    // True when the dialog may close with OK. enteredAddress takes the field's number when the
    // text is one and keeps its value otherwise, so the range and list checks then refuse it
    // again (it is -1 or an address refused before).
    bool OnOK(const std::string& fieldText, int& enteredAddress);

    // The field's text as a whole decimal number, blanks around it allowed.
    static bool ReadInteger(const std::string& text, int& value);

private:
    bool Refuse(const std::string& text);

    MessageSink& messages_;
    AddressRange addresses_;
    const int32_t* defined_;
    int definedCount_;
};
