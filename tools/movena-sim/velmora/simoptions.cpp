// SPDX-License-Identifier: GPL-3.0-or-later
#include "simoptions.h"

namespace {

// ParseSimOptions pairs this list with ApplyValue. Every name accepted here must also be handled
// there, because ApplyValue treats any name it does not recognize as --stray.
bool TakesValue(std::string_view name) {
    return name == "--version-byte" || name == "--answer-byte" || name == "--delay" ||
           name == "--stray";
}

// Returns false with error set when the value does not parse or lies outside its range. A name
// other than the byte options and --delay falls through to the --stray branch, so this function
// and TakesValue must name the same options.
bool ApplyValue(std::string_view name, const std::string& value, SimOptions& options,
                std::string& error) {
    // Builds a one-line message such as "--delay needs milliseconds from 0 to 60000, not '9x'" and
    // returns false, so each branch can return it directly.
    auto bad = [&](const char* what) {
        error = std::string(name) + " needs " + what + ", not '" + value + "'";
        return false;
    };
    // Both byte options share one parse, 0 to 255 in decimal or with 0x; for example, "0x12" gives
    // 18. The range check makes the cast to uint8_t lossless.
    if (name == "--version-byte" || name == "--answer-byte") {
        const auto byte = ParseSimNumber(value, 0, 255);
        if (!byte) return bad("a byte, 0 to 255 or 0x00 to 0xFF");
        // AnswerByte is optional and is set only here. Without --answer-byte, SimServer never
        // calls SetAcknowledgeByte at start, and the station keeps its own acknowledge byte.
        if (name == "--version-byte") {
            options.VersionByte = static_cast<uint8_t>(*byte);
        } else {
            options.AnswerByte = static_cast<uint8_t>(*byte);
        }
        return true;
    }
    // The range comes from MaxDelayMs, but the message spells out 60000 itself. The text must
    // change along with that constant.
    if (name == "--delay") {
        const auto ms = ParseSimNumber(value, 0, MaxDelayMs);
        if (!ms) return bad("milliseconds from 0 to 60000");
        options.DelayMs = static_cast<int>(*ms);
        return true;
    }
    // Reached only for --stray, as long as TakesValue lists no other name. The cap of
    // MaxStrayBytes, 65536, fits the int it is stored in.
    const auto count = ParseSimNumber(value, 0, MaxStrayBytes);
    if (!count) return bad("a count from 0 to 65536");
    options.StrayBytes = static_cast<int>(*count);
    return true;
}

// Each pair ties a flag name to the bool it sets in options. The result tells the shared parser
// whether the name was one of these three flags.
bool ApplyFlag(std::string_view name, SimOptions& options) {
    return SetNamedFlag(name, {{"--gap-check", &options.GapCheck},
                               {"--show", &options.Show},
                               {"--no-answer", &options.NoAnswer}});
}

}  // namespace

// Hands the argument list to the shared parser with this family's three hooks. Options such as
// --link, --device, --cv or --control are not named in this file, so they belong to the shared
// parser and SimLineOptions.
bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& options,
                     std::string& error) {
    // The last field is text given to the shared parser along with the hooks.
    const SimFamilyOptionRules<SimOptions> rules{TakesValue, ApplyValue, ApplyFlag, "(see --help)"};
    return ParseSimLineOptions(args, options, rules, error);
}

// Besides the options, the text describes what SimulatedStation, SimulatedDecoder and PacketFramer
// do on the line: the answers, the starting CVs, the register mapping and the one-second frame
// timeout. It has to change whenever they do.
std::string SimHelpText() {
    // A raw string literal, so the text is returned exactly as written. It ends in a newline
    // because the closing delimiter sits on a line of its own.
    return R"(Usage: movena-sim [options]

Plays the command station on a serial line, so that the cab desk can be run and
tested without hardware. It opens a pseudo-terminal and prints its device path
(e.g. /dev/pts/7) as the first line on standard output. Point the desk at it:
in Movena.ini, section [System], set CommDevice=/dev/pts/7, or better start the
simulator with --link and name the link there, since the pts number changes
from run to run.

The simulated station answers as the real one does:
  loco command     FF FF 03 slot address speedbyte 00  ->  "!"
  version query    FF FF 02 99 99                      ->  the version byte
  programming      FF FF 04 ... (direct, register, paged mode) and
                   FF FF 03 30/31 ... (simple mode)    ->  "!" and a result byte,
                                                           01 positive, 00 negative
A complete packet that makes no sense is answered with "?". Bytes that do not
start a packet (FF FF) are ignored until the next FF FF; a packet left
unfinished for a second is dropped. It remembers the speed step, direction,
light and slot of every loco address it was sent. Its programming track holds
one decoder with CV 1 to 1024 (CV1=3, CV3=5, CV4=5, CV7=16, CV8=13, CV17=192,
CV29=6, all others 0; CV 7 and 8 are read only, writing them is answered
negative). In register and paged mode, register 1 to 4 on page p is CV
(p-1)*4+1 to (p-1)*4+4 (page 0 counts as page 256), and register 5 to 8 is
CV 5 to 8 on every page.

Options:
  --link PATH          keep a symbolic link PATH pointing at the device; it is
                       replaced atomically at start and removed at exit (an
                       existing file that is not a symlink is left alone and the
                       simulator refuses to start)
  --device PATH        serve this serial device (9600 baud, 8N1, raw) instead of
                       a pseudo-terminal
  --log FILE           write every byte received and sent to FILE, one line
                       each, flushed at once:
                         <ms since start, 3 decimals> RX <two hex digits>
                         <ms since start, 3 decimals> TX <two hex digits>
                       e.g. "1523.041 RX FF"; the first line, "# start <ms>
                       ms steady", gives the start on the system's steady clock
  --gap-check          with --log: mark a received byte that came less than
                       10 ms after the received byte before it with " GAP<10ms"
                       at the end of its line (the desk must leave at least
                       10 ms before every byte)
  --version-byte N     answer the version query with N (default 0x12 = 1.2)
  --show               print the table of locos to standard output whenever a
                       loco command changes it
  --cv CV=VALUE        preset a CV of the decoder (repeatable), e.g. --cv 1=42
Faults:
  --no-answer          take every packet but answer nothing
  --answer-byte X      send X where "!" belongs (the result byte of programming
                       packets still follows)
  --delay MS           wait MS milliseconds (0 to 60000) before every answer
  --stray N            send N stray bytes (A5) right after start
  --replug MS          after vanish, serve the line again MS milliseconds (1 to
                       60000) later, as an adapter that is plugged in again: a
                       new pseudo-terminal (or the --device again) under the
                       same --link, its path printed on standard output and
                       marked in the log as "# device <path> <ms since start>"
  --control PATH       take control commands, one per line, from PATH: a FIFO
                       created there (and removed at exit), or, when PATH is an
                       existing plain file, the lines appended to it after the
                       device path was printed (the file is looked at every
                       50 ms). An existing FIFO is used as it is.
  -h, --help           show this text

Control commands:
  mute                 answer nothing from now on (as --no-answer)
  answer X             send X where "!" belongs (as --answer-byte)
  delay MS             wait MS milliseconds before every answer (as --delay)
  normal               back to no faults: answers on, "!", no delay
  stray N              send N stray bytes (A5) now
  cv CV=VALUE          set a CV of the decoder
  vanish               close the device at once and exit, as a station that is
                       switched off or unplugged: the desk's device goes away
                       (with --replug: remove the link too, and come back later)
  quit                 exit normally

Example: run the desk without hardware
  movena-sim --link "$HOME/movena-station" --show
  and in Movena.ini next to movena:  [System]  CommDevice=/home/you/movena-station

Numbers are decimal or hexadecimal with 0x. The simulator exits cleanly on
SIGTERM, SIGINT and SIGHUP, removing its link and FIFO. Exit status: 0 after
quit, vanish (without --replug) or a signal, 1 when the device fails, 2 for bad options.
)";
}
