// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexmessages.h"

#include <initializer_list>

namespace {

// "<" + opcode + " n1 n2 ..." + ">"
std::string Line(std::string_view opcode, std::initializer_list<long long> numbers) {
    // Each number goes in as decimal after one space, so Line("t", {3, 63, 1}) gives "<t 3 63 1>"
    // and negatives keep their sign, as in "<l 3 -1 128 0>"; an empty list leaves just the opcode
    // in brackets.
    std::string line = "<";
    line += opcode;
    for (long long number : numbers) {
        line += ' ';
        line += std::to_string(number);
    }
    line += '>';
    return line;
}

// The word is copied as given after a single space: WordLine("1", "MAIN") gives "<1 MAIN>".
std::string WordLine(std::string_view opcode, std::string_view word) {
    std::string line = "<";
    line += opcode;
    line += ' ';
    line += word;
    line += '>';
    return line;
}

}  // namespace

// Any negative speed becomes code 1, zero stays 0, and steps 1..126 become 2..127; bit 7 is set
// for any nonzero direction. Example: speed 63 forward gives 64 + 128 = 192, and an emergency stop
// in reverse gives 1. The & 0x7F keeps a speed above 126 out of the direction bit: 127 gives 128 &
// 0x7F = 0.
int DccExSpeed::SpeedByte(int speed, int direction) {
    const int code = speed < 0 ? 1 : speed == 0 ? 0 : speed + 1;
    return (direction != 0 ? 128 : 0) + (code & 0x7F);
}

namespace DccExCommand {

// Throttle(3, 63, DccExSpeed::Forward) gives "<t 3 63 1>"; the speed goes out as the plain step
// number, not as a speed byte.
std::string Throttle(int cab, int speed, int direction) {
    return Line("t", {cab, speed, direction});
}
std::string AskLoco(int cab) { return Line("t", {cab}); }
std::string Function(int cab, int function, bool on) {
    return Line("F", {cab, function, on ? 1 : 0});
}
std::string FunctionGroup(int cab, int byte1) { return Line("f", {cab, byte1}); }
std::string FunctionGroup(int cab, int byte1, int byte2) { return Line("f", {cab, byte1, byte2}); }
std::string EmergencyStopAll() { return "<!>"; }
std::string Pause() { return "<!P>"; }
std::string Resume() { return "<!R>"; }
std::string PauseQuery() { return "<!Q>"; }
std::string Power(bool on) { return on ? "<1>" : "<0>"; }
// The track word follows the 1 or 0: Power(true, "JOIN") gives "<1 JOIN>" and Power(false, "A")
// gives "<0 A>".
std::string Power(bool on, std::string_view track) { return WordLine(on ? "1" : "0", track); }
std::string Status() { return "<s>"; }
std::string Capacity() { return "<#>"; }
std::string Forget(int cab) { return Line("-", {cab}); }
std::string ForgetAll() { return "<->"; }
std::string TrackModes() { return "<=>"; }

std::string ReadCv(int cv) { return Line("R", {cv}); }
std::string VerifyCv(int cv, int guess) { return Line("V", {cv, guess}); }
// A bit read is a verify whose guess is 0, so ReadBit(29, 5) and VerifyBit(29, 5, 0) both give "<V
// 29 5 0>".
std::string ReadBit(int cv, int bit) { return Line("V", {cv, bit, 0}); }
std::string VerifyBit(int cv, int bit, int guess) { return Line("V", {cv, bit, guess}); }
std::string WriteCv(int cv, int value) { return Line("W", {cv, value}); }
std::string WriteBit(int cv, int bit, int value) { return Line("B", {cv, bit, value}); }
std::string ReadAddress() { return "<R>"; }
// This shares the W opcode with WriteCv and differs only in the count of numbers: "<W 3>" against
// "<W 1 3>".
std::string WriteAddress(int address) { return Line("W", {address}); }
std::string ReadLocoId() { return "<R LOCOID>"; }
std::string ReadConsist() { return "<R CONSIST>"; }
std::string WriteCvOnMain(int cab, int cv, int value) { return Line("w", {cab, cv, value}); }
std::string WriteBitOnMain(int cab, int cv, int bit, int value) {
    return Line("b", {cab, cv, bit, value});
}

}  // namespace DccExCommand

namespace DccExReply {

// Functions 0x80000001, for example, goes out as -2147483647.
std::string Loco(int cab, int reg, int speedByte, uint32_t functions) {
    // The station prints the map as a signed number: with F31 on it is negative.
    return Line("l", {cab, reg, speedByte, static_cast<int32_t>(functions)});
}
// The speed byte 128 is SpeedByte(0, Forward), stopped and forward, and the register is -1.
std::string UnknownLoco(int cab) { return Line("l", {cab, -1, 128, 0}); }
std::string OldThrottle(int reg, int speed, int direction) {
    return Line("T", {reg, speed, direction});
}

// The four parts are copied unchanged between the fixed "V-", " / " and " G-" pieces.
std::string Banner(std::string_view version, std::string_view board, std::string_view driver,
                   std::string_view build) {
    std::string line = "<iDCC-EX V-";
    line += version;
    line += " / ";
    line += board;
    line += " / ";
    line += driver;
    line += " G-";
    line += build;
    line += '>';
    return line;
}

// The Single form always yields exactly one line. PerTrack yields the A and B lines, then a <p1>
// or <p0> summary only when both agree, then JOIN, or a MAIN and a PROG line for each one with
// power. Example: main on, prog off, not joined, PerTrack gives "<p1 A>", "<p0 B>", "<p1 MAIN>".
std::vector<std::string> PowerBurst(bool mainOn, bool progOn, bool joined, PowerForm form) {
    // Joined, the programming output carries the main signal and has power with it.
    if (joined) progOn = mainOn;
    // When joined with main off, progOn was forced off above and joinedOn is false, so Single
    // reports plain "<p0>".
    const bool joinedOn = joined && mainOn;
    std::vector<std::string> lines;
    if (form == PowerForm::Single) {
        if (joinedOn) {
            lines.push_back("<p1 JOIN>");
        } else if (mainOn && progOn) {
            lines.push_back("<p1>");
        } else if (mainOn) {
            lines.push_back("<p1 MAIN>");
        } else if (progOn) {
            lines.push_back("<p1 PROG>");
        } else {
            lines.push_back("<p0>");
        }
        return lines;
    }
    lines.push_back(mainOn ? "<p1 A>" : "<p0 A>");
    lines.push_back(progOn ? "<p1 B>" : "<p0 B>");
    if (mainOn == progOn) lines.push_back(mainOn ? "<p1>" : "<p0>");
    // Joined with main on, PerTrack gives "<p1 A>", "<p1 B>", "<p1>", "<p1 JOIN>", and neither
    // MAIN nor PROG follows.
    if (joinedOn) {
        lines.push_back("<p1 JOIN>");
        return lines;
    }
    if (mainOn) lines.push_back("<p1 MAIN>");
    if (progOn) lines.push_back("<p1 PROG>");
    return lines;
}

// TrackMode('A', "MAIN") gives "<= A MAIN>".
std::string TrackMode(char letter, std::string_view mode) {
    std::string line = "<= ";
    line += letter;
    line += ' ';
    line += mode;
    line += '>';
    return line;
}
std::string Error() { return "<X>"; }
std::string Capacity(int free) { return Line("#", {free}); }
std::string Forgotten(int cab) { return Line("-", {cab}); }
std::string Paused() { return "<!PAUSED>"; }
std::string Resumed() { return "<!RESUMED>"; }
// Diagnostic("ready") gives "<* ready *>".
std::string Diagnostic(std::string_view text) {
    std::string line = "<* ";
    line += text;
    line += " *>";
    return line;
}

std::string CvValue(int cv, int value) { return Line("v", {cv, value}); }
std::string CvBitValue(int cv, int bit, int value) { return Line("v", {cv, bit, value}); }
std::string CvWritten(int cv, int value) { return Line("r", {cv, value}); }
// The bit write answers in the old form with both echo numbers 0, so BitWritten(29, 5, 1) gives
// "<r0|0|29 5 1>". That is the form DccExProgrammingRequest::AnsweredBy takes for WriteBit.
std::string BitWritten(int cv, int bit, int value) { return OldBitResult(0, 0, cv, bit, value); }
std::string Address(int address) { return Line("r", {address}); }
std::string LongAddressUnsupported(int address) {
    return "<r LONG " + std::to_string(address) + " UNSUPPORTED>";
}
std::string AddressWritten(int address) { return Line("w", {address}); }
std::string LocoId(int id) { return "<r LOCOID " + std::to_string(id) + ">"; }
std::string Consist(int address) { return "<r CONSIST " + std::to_string(address) + ">"; }
// There is no space after the r, and '|' joins the first three numbers: OldCvResult(1, 2, 8, 145)
// gives "<r1|2|8 145>".
std::string OldCvResult(int n1, int n2, int cv, int value) {
    return "<r" + std::to_string(n1) + "|" + std::to_string(n2) + "|" + std::to_string(cv) + " " +
           std::to_string(value) + ">";
}
std::string OldBitResult(int n1, int n2, int cv, int bit, int value) {
    return "<r" + std::to_string(n1) + "|" + std::to_string(n2) + "|" + std::to_string(cv) + " " +
           std::to_string(bit) + " " + std::to_string(value) + ">";
}

}  // namespace DccExReply
