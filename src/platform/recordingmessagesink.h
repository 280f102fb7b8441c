// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <deque>
#include <vector>

#include "messagesink.h"

// Records every message and beep; answers questions from a script, Ok (or Yes) when it runs out.
class RecordingMessageSink : public MessageSink {
public:
    struct Shown {
        std::string text;
        std::string title;
        MessageIcon icon;
        MessageButtons buttons;
    };

    MessageAnswer ShowMessage(const std::string& text, const std::string& title, MessageIcon icon,
                              MessageButtons buttons) override {
        shown.push_back({text, title, icon, buttons});
        if (!answers.empty()) {
            const MessageAnswer next = answers.front();
            answers.pop_front();
            return next;
        }
        return buttons == MessageButtons::Ok || buttons == MessageButtons::OkCancel
                   ? MessageAnswer::Ok
                   : MessageAnswer::Yes;
    }
    void Beep() override { ++beeps; }

    std::vector<Shown> shown;
    std::deque<MessageAnswer> answers;
    int beeps = 0;
};
