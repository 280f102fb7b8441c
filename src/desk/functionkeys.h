// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string>

class CMovenaDoc;
class CThrottleDesk;
class DeskStatus;

// The keyboard's function keys on the desk's selected panel: key Fn switches function Fn of
// the panel's loco. A function the roster marks momentary is on while its key is held and goes
// off at the release, on the panel where it was pressed, whatever panel is selected by then;
// any other function toggles at each press. Where the station cannot switch the function, or
// the panel drives no loco, nothing is sent and the message pane says why, once per press.
// Window-free: the view hands over presses (auto-repeats left out) and releases.
class FunctionKeys {
public:
    static constexpr int FirstFunction = 1;
    static constexpr int LastFunction = 12;

    FunctionKeys(CThrottleDesk& desk, const CMovenaDoc& doc, DeskStatus& status);

    // Function key n (1..12) pressed while panel is the selected one. A second press of a
    // key still held is not a press.
    void Press(int panel, int function);
    void Release(int function);
    // The keyboard went elsewhere before the keys came up: every held function goes off.
    void ReleaseAll();

    // What the message pane says when the station carries the light alone, and when it carries
    // fewer functions than the key asks for.
    static std::string NoFunctionsText();
    static std::string FunctionNotCarriedText(int function);
    static std::string NoLocoText(int panel);

private:
    struct Held {
        int panel = -1;
        int address = -1;
    };
    bool Momentary(int panel, int function) const;

    CThrottleDesk& desk_;
    const CMovenaDoc& doc_;
    DeskStatus& status_;
    // Index n: the momentary function Fn held on, and the loco it belongs to.
    std::array<Held, LastFunction + 1> held_{};
};
