// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// Tells from the desk's reports of each packet's answer ("OK", "Fehler") when the command
// station has stopped answering: several packets in a row without a confirmation. One lost "!"
// is a hiccup; a run of them means the station is off, unplugged or hung, and the operator must
// see that at a glance, not only read "Fehler" among the blinking. Fed with the texts the desk
// puts in the message pane, wherever those reports come from.
class AnswerWatch {
public:
    static constexpr const char* AcknowledgedText = "OK";
    static constexpr const char* FailedText = "Fehler";
    static constexpr const char* SilentText = "Zentrale antwortet nicht";
    // Unconfirmed packets in a row after which the station counts as silent: more than one
    // key press's pair of packets, fewer than a round of refreshes.
    static constexpr int SilentAfter = 3;

    // One text for the message pane. A confirmation ends the silence; any other text (the
    // device gone, the link back) starts the count afresh.
    void Observe(std::string_view statusText);
    bool Silent() const { return unconfirmed_ >= SilentAfter; }
    // What the pane shows for the desk's text: while silent the failure is named as such.
    std::string Shown(std::string_view statusText) const;

private:
    int unconfirmed_ = 0;
};
