// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexsimoptions.h"

#include <optional>
#include <string_view>

#include "dccexstationevent.h"
#include "simnumber.h"

namespace {

bool TakesValue(std::string_view name) {
    return name == "--reset-delay" || name == "--firmware" || name == "--prog-time" ||
           name == "--capacity";
}

// "5.6.0", "5.4.22", "4.2": digits and dots, at least major and minor.
bool ValidFirmware(const std::string& text) {
    if (text.empty() || text.size() > 16) return false;
    for (char c : text) {
        if ((c < '0' || c > '9') && c != '.') return false;
    }
    const DccExVersion version = DccExVersion::Parse(text);
    return version.Major >= 0 && version.Minor >= 0;
}

bool ApplyValue(std::string_view name, const std::string& value, DccExSimOptions& options,
                std::string& error) {
    auto bad = [&](const char* what) {
        error = std::string(name) + " needs " + what + ", not '" + value + "'";
        return false;
    };
    auto number = [&](long min, long max, int& into, const char* what) {
        const auto parsed = ParseSimNumber(value, min, max);
        if (!parsed) return bad(what);
        into = static_cast<int>(*parsed);
        return true;
    };
    if (name == "--reset-delay") {
        options.BootMsGiven = true;
        return number(0, DccExMaxBootMs, options.BootMs, "milliseconds from 0 to 60000");
    }
    if (name == "--prog-time") {
        return number(1, 1000, options.ProgTimePercent, "a percentage from 1 to 1000");
    }
    if (name == "--capacity") return number(1, 200, options.Capacity, "a count from 1 to 200");
    if (!ValidFirmware(value)) return bad("a version such as 5.6.0 or 5.4.22");
    options.Firmware = value;
    return true;
}

bool ApplyFlag(std::string_view name, DccExSimOptions& options) {
    return SetNamedFlag(name, {{"--no-reset", &options.NoReset},
                               {"--long-boot", &options.LongBoot},
                               {"--mute-decoder", &options.MuteDecoder},
                               {"--no-prog-track", &options.NoProgTrack}});
}

}  // namespace

bool ParseDccExSimOptions(const std::vector<std::string>& args, DccExSimOptions& options,
                          std::string& error) {
    const SimFamilyOptionRules<DccExSimOptions> rules{
        TakesValue, ApplyValue, ApplyFlag, "for --family dcc-ex (see --family dcc-ex --help)"};
    if (!ParseSimLineOptions(args, options, rules, error)) return false;
    if (options.LongBoot && !options.BootMsGiven) options.BootMs = DccExLongBootMs;
    return true;
}

std::string DccExSimHelpText() {
    return R"(Usage: movena-sim --family dcc-ex [options]

Plays a DCC-EX command station (modelled on version 5.6.0, a Mega with a
standard motor shield) on a pseudo-terminal and prints its device path as the
first line on standard output, like the first family's simulator.

The station resets when its port is opened, as an Arduino board does: after the
reset delay it prints two diagnostic lines, its banner
  <iDCC-EX V-5.6.0 / MEGA / STANDARD_MOTOR_SHIELD G-sim>
and <p0 A> <p0 B> <p0>. It reads what stands between < and >, one command per
millisecond, ignores everything else, drops commands over 63 bytes with a
diagnostic line and answers unknown or bad commands with <X>. It keeps a table
of 50 locos (<t>, <F>, <f>, <!>, <->, <#>), broadcasts <l ...> only when a
loco's state changed, powers output A (main) and B (programming track) with
<1>, <0>, <1 MAIN|PROG|JOIN|A|B> and answers <s> and <=>. Its programming track
holds one decoder (CV1=3, CV7=16, CV8=13, CV17=192, CV18=0, CV29=6; CV 7 and 8
cannot be written): <R cv> takes 1 s, <V> 0.8 s, <W cv v> and <B> 0.5 s,
<W addr> 1 s, <R> 4 s; a failure takes three times as long and answers -1.
A second programming command while one runs is answered <X>. <w> and <b>
(programming on the main) are taken silently.

Options:
  --link PATH          keep a symbolic link PATH pointing at the device
  --device PATH        serve this serial device (115200 baud, 8N1, raw) instead
                       of a pseudo-terminal; the station boots once at start
  --log FILE           write every command received and every line sent to
                       FILE, one record a line, flushed at once:
                         <ms since start, 3 decimals> RX <t 3 27 1>
                         <ms since start, 3 decimals> TX <l 3 0 156 0>
                         <ms> DROP <first bytes...>  (a command too long)
                         <ms> LOST <line>  (printed while no one had the port)
                       line ends inside a line are written as \n; the first
                       line, "# start <ms> ms steady", gives the start on the
                       steady clock; "# open <ms>" marks each opening of the
                       port, "# reset <ms>" each reset, "# device <path> <ms>"
                       a replug
  --control PATH       take control commands from PATH (a FIFO, or a plain file
                       that grows), as the first family's simulator does
  --replug MS          after vanish, serve the line again MS milliseconds later
                       (the station boots again, as a board that was plugged in)
  --reset-delay MS     from a reset to the banner (default 1500, 0 to 60000)
  --no-reset           opening the port does not reset the station: it stays
                       silent until asked with <s>
  --long-boot          a station with WiFi: bare AT-style lines first, and a
                       boot of 8000 ms unless --reset-delay says otherwise
  --firmware VERSION   behave as this version (default 5.6.0); before 5.2 power
                       is reported in single lines (<p1>, <p1 MAIN>), before
                       5.5.46 <l> carries the slot, before 5.5.47 <#> gives the
                       table's size, before 5.5.56 there is no pause
  --prog-time PERCENT  scale the programming track's times (default 100)
  --capacity N         locos in the table (default 50)
  --mute-decoder       the decoder never answers: every programming fails
  --no-prog-track      a station built without a programming track: every
                       programming command is answered at once with -3
  --cv CV=VALUE        preset a CV of the decoder (repeatable)
  -h, --help           show this text

Control commands:
  drive CAB SPEED DIR  drive a loco from elsewhere (SPEED -1 to 126, DIR 1
                       forward, 0 reverse): the station broadcasts its <l>
  function CAB FN 0|1  switch a function from elsewhere
  power on|off         switch track power from elsewhere
  pause, resume        the station's emergency pause, from elsewhere
  diagnostic TEXT      print <* TEXT *>
  line TEXT            print TEXT as it stands, e.g. "line <!PAUSED>"
  reboot               reset now: locos forgotten, power off, boot lines again
  mute-decoder         the decoder stops answering
  unmute-decoder       the decoder answers again
  cv CV=VALUE          set a CV of the decoder
  vanish               close the device at once (with --replug: come back later)
  quit                 exit normally

Example: run the desk against it
  movena-sim --family dcc-ex --link "$HOME/movena-station"
  and in Movena.ini:  [System]  Station=DCC-EX  CommDevice=/home/you/movena-station
)";
}
