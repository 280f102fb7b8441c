// SPDX-License-Identifier: GPL-3.0-or-later
#include "unsignedfieldexchange.h"

#include <QLineEdit>
#include <limits>

#include "messagesink.h"

namespace {
const char* const NotUnsignedPrompt = "Bitte eine positive ganze Zahl eingeben.";
const char* const PromptTitle = "Movena";

bool ParseUnsigned(const QString& text, uint32_t& value) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return false;
    uint64_t number = 0;
    for (const QChar c : trimmed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        number = number * 10 + static_cast<uint64_t>(c.unicode() - '0');
        if (number > std::numeric_limits<uint32_t>::max()) return false;
    }
    value = static_cast<uint32_t>(number);
    return true;
}
}  // namespace

void FillUnsignedField(QLineEdit& field, uint32_t value) { field.setText(QString::number(value)); }

bool TakeUnsignedField(QLineEdit& field, uint32_t& value, MessageSink& messages) {
    if (ParseUnsigned(field.text(), value)) return true;
    messages.ShowMessage(NotUnsignedPrompt, PromptTitle, MessageIcon::Warning, MessageButtons::Ok);
    field.setFocus();
    field.selectAll();
    return false;
}
