// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "messagesink.h"

// Message boxes and the beep on the desktop.
class QtMessageSink : public MessageSink {
public:
    MessageAnswer ShowMessage(const std::string& text, const std::string& title, MessageIcon icon,
                              MessageButtons buttons) override;
    void Beep() override;
};
