// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

// Where the program shows a message box and sounds the system beep. The desktop version shows
// real boxes; tests record what would have been shown and answer from a script.
class MessageSink {
public:
    virtual ~MessageSink() = default;

    virtual MessageAnswer ShowMessage(const std::string& text, const std::string& title,
                                      MessageIcon icon, MessageButtons buttons) = 0;
    virtual void Beep() = 0;
};
