// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

class MessageSink;
class QLineEdit;

// The dialogs' exchange of an unsigned decimal number with an edit field, as the dialog
// framework does it: filling shows the number; taking accepts only an unsigned number that
// fits 32 bits, with blanks around it.
void FillUnsignedField(QLineEdit& field, uint32_t value);

// On a text that is not such a number: shows the prompt "Bitte eine positive ganze Zahl
// eingeben." (the dialog framework's prompt as a German system shows it),
// puts the focus on the field with its text selected, leaves value as it was and returns false.
bool TakeUnsignedField(QLineEdit& field, uint32_t& value, MessageSink& messages);
