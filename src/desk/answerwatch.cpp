// SPDX-License-Identifier: GPL-3.0-or-later
#include "answerwatch.h"

void AnswerWatch::Observe(std::string_view statusText) {
    if (statusText == FailedText) {
        // Counted up to the threshold only, so the number cannot run over in a long silence.
        if (unconfirmed_ < SilentAfter) ++unconfirmed_;
    } else {
        unconfirmed_ = 0;
    }
}

std::string AnswerWatch::Shown(std::string_view statusText) const {
    if (Silent() && statusText == FailedText) return SilentText;
    return std::string(statusText);
}
