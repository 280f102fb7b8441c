// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Every line the desk sends to a DCC-EX station and every line the station sends back, built
// in one place, so the desk's family and the simulator speak from the same text. Each builder
// returns the exact line, brackets included, without a line end (the station needs none).
// Values are written as given: range rules belong to the caller that knows the context.

// Speeds on the line: 0 = stop, 1..126 running steps, -1 = emergency stop; direction 1 forward.
namespace DccExSpeed {
constexpr int Max = 126;
constexpr int EmergencyStop = -1;
constexpr int Forward = 1;
constexpr int Reverse = 0;

// The speed byte of a loco broadcast: bit 7 forward, low bits 0 stop, 1 emergency stop,
// 2..127 running steps 1..126.
int SpeedByte(int speed, int direction);
}  // namespace DccExSpeed

// Desk to station.
namespace DccExCommand {
std::string Throttle(int cab, int speed, int direction);  // <t cab speed dir>
std::string AskLoco(int cab);                             // <t cab>
std::string Function(int cab, int function, bool on);     // <F cab fn 1|0>
// The older group forms: <f cab byte1> (F0-F12), <f cab 222|223 byte2> (F13-F28).
std::string FunctionGroup(int cab, int byte1);
std::string FunctionGroup(int cab, int byte1, int byte2);
std::string EmergencyStopAll();  // <!>
std::string Pause();             // <!P>
std::string Resume();            // <!R>
std::string PauseQuery();        // <!Q>
std::string Power(bool on);      // <1> / <0>
// One output or mode: "MAIN", "PROG", "JOIN" (on only), or a track letter "A".."H".
std::string Power(bool on, std::string_view track);
std::string Status();         // <s>
std::string Capacity();       // <#>
std::string Forget(int cab);  // <- cab>
std::string ForgetAll();      // <->
std::string TrackModes();     // <=>

// Programming track.
std::string ReadCv(int cv);                         // <R cv>
std::string VerifyCv(int cv, int guess);            // <V cv guess>
std::string ReadBit(int cv, int bit);               // <V cv bit 0>: a bit read, guessing 0
std::string VerifyBit(int cv, int bit, int guess);  // <V cv bit guess>
std::string WriteCv(int cv, int value);             // <W cv value>
std::string WriteBit(int cv, int bit, int value);   // <B cv bit value>
std::string ReadAddress();                          // <R>
std::string WriteAddress(int address);              // <W address>
std::string ReadLocoId();                           // <R LOCOID>
std::string ReadConsist();                          // <R CONSIST>
// Programming on the main: no answer ever comes.
std::string WriteCvOnMain(int cab, int cv, int value);            // <w cab cv value>
std::string WriteBitOnMain(int cab, int cv, int bit, int value);  // <b cab cv bit value>
}  // namespace DccExCommand

// Station to desk (the simulator's side).
namespace DccExReply {
// How a station reports track power: per output with a summary (5.2 and later), or one
// line (4.x and 5.0).
enum class PowerForm { PerTrack, Single };

std::string Loco(int cab, int reg, int speedByte, uint32_t functions);  // <l cab reg sb fmap>
// The answer to <t cab> for a loco the station does not know: <l cab -1 128 0>.
std::string UnknownLoco(int cab);
std::string OldThrottle(int reg, int speed, int direction);  // <T reg speed dir>
// <iDCC-EX V-version / board / driver G-build>, as the firmware prints it
std::string Banner(std::string_view version, std::string_view board, std::string_view driver,
                   std::string_view build);
// What the station says after the power of its outputs changed. Output A drives the main
// track, B the programming track; joined means B carries the main signal.
std::vector<std::string> PowerBurst(bool mainOn, bool progOn, bool joined, PowerForm form);
std::string TrackMode(char letter, std::string_view mode);  // <= A MAIN>
std::string Error();                                        // <X>
std::string Capacity(int free);                             // <# n>
std::string Forgotten(int cab);                             // <- cab>
std::string Paused();                                       // <!PAUSED>
std::string Resumed();                                      // <!RESUMED>
std::string Diagnostic(std::string_view text);              // <* text *>

// Programming results; a negative value is a failure code.
std::string CvValue(int cv, int value);                      // <v cv value>, after <R> and <V>
std::string CvBitValue(int cv, int bit, int value);          // <v cv bit value>
std::string CvWritten(int cv, int value);                    // <r cv value>, after <W cv v>
std::string BitWritten(int cv, int bit, int value);          // <r0|0|cv bit value>, after <B>
std::string Address(int address);                            // <r addr>, after <R>
std::string LongAddressUnsupported(int address);             // <r LONG n UNSUPPORTED>
std::string AddressWritten(int address);                     // <w addr>, after <W addr>
std::string LocoId(int id);                                  // <r LOCOID n>
std::string Consist(int address);                            // <r CONSIST n>
std::string OldCvResult(int n1, int n2, int cv, int value);  // <rn1|n2|cv value>
std::string OldBitResult(int n1, int n2, int cv, int bit, int value);  // <rn1|n2|cv bit value>
}  // namespace DccExReply
