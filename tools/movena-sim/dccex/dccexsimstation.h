// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dccexcommandline.h"
#include "dccexmessages.h"
#include "dccexsimdecoder.h"
#include "dccexsimlocotable.h"
#include "dccexsimprogramming.h"
#include "dccexstationevent.h"

// A DCC-EX command station as a client on its USB line sees it, without any I/O: bytes come in,
// lines go out, time is passed in (microseconds on any steady clock). It boots with its
// start-up lines, reads one command per pass of its loop, keeps a table of locos it drives,
// powers its two outputs (A main, B programming) and programs the decoder on its programming
// track. Every line it prints comes from the messages unit the desk reads them with; every
// command it takes is parsed by the same parser the desk's traffic monitor uses.
class DccExSimStation {
public:
    struct Settings {
        std::string Firmware = "5.6.0";  // the version it claims and behaves as
        int BootMs = 1500;               // from a reset to the banner
        bool ChattyBoot = false;         // bare AT-style lines of a WiFi module first
        int Capacity = 50;               // locos in the table
        int LoopUs = 1000;               // one command per pass of the loop
        int ProgTimePercent = 100;
        bool NoProgTrack = false;  // built without a programming track
    };

    // One command as it arrived, for the traffic log.
    struct Received {
        int64_t TimeUs = 0;
        std::string Line;      // with its brackets
        bool Dropped = false;  // too long: not handled
    };

    // The longest command the station reads; longer ones are dropped with a diagnostic.
    static constexpr size_t MaxCommandBytes = 63;
    // The board's receive buffer: what arrives while it boots and fits is read afterwards.
    static constexpr size_t BootBufferBytes = 64;
    static constexpr const char* Board = "MEGA";
    static constexpr const char* Driver = "STANDARD_MOTOR_SHIELD";
    static constexpr const char* Build = "sim";

    // A station that has been running for a while: powered off, no locos, silent.
    explicit DccExSimStation(const Settings& settings);

    // Bytes from the desk.
    void Receive(std::string_view bytes, int64_t nowUs);
    // Does whatever has come due up to now: boot lines, the next command, a programming result.
    void Run(int64_t nowUs);
    // When Run has something to do next; -1 when nothing is waiting.
    int64_t NextDueUs() const;
    // The lines printed since the last call, without line ends.
    std::vector<std::string> TakeOutput();
    std::vector<Received> TakeReceived();

    // A reset (the port opened, the board replugged, on demand): locos forgotten, power off,
    // input dropped, and after the boot time the start-up lines again.
    void Reboot(int64_t nowUs);
    bool Booting() const { return booting_; }

    // Changes made elsewhere (a phone on the station's WiFi, its automation): broadcast as
    // the station broadcasts its own. False for values the station would refuse.
    bool Drive(int cab, int speed, int direction);
    bool SetFunction(int cab, int function, bool on);
    void SetPower(bool on);
    void SetPaused(bool paused);
    // A line printed as it stands (a diagnostic, stray text, anything).
    void Print(std::string line) { output_.push_back(std::move(line)); }

    DccExSimDecoder& Decoder() { return decoder_; }
    const std::map<int, DccExSimLocoTable::Loco>& Locos() const { return locos_.Locos(); }
    bool MainOn() const { return mainOn_; }
    bool ProgOn() const { return progOn_; }
    bool Joined() const { return joined_; }
    // Writes on the main, by loco and CV: never answered, but kept.
    const std::map<std::pair<int, int>, int>& MainCvs() const { return mainCvs_; }

private:
    struct Command {
        int64_t TimeUs;
        std::string Text;
    };

    void Take(char c, int64_t nowUs);
    void Handle(const std::string& text, int64_t nowUs);
    bool HandlePower(const DccExCommandLine& c);
    void Status();
    void Boot(int64_t nowUs);
    void SetOutputs(bool mainOn, bool progOn, bool joined);
    DccExReply::PowerForm PowerForm() const;

    Settings settings_;
    DccExVersion version_;
    DccExSimDecoder decoder_;
    DccExSimProgramming programming_{decoder_};

    std::vector<std::string> output_;
    DccExSimLocoTable locos_{version_, settings_.Capacity, output_};
    std::map<std::pair<int, int>, int> mainCvs_;
    bool mainOn_ = false;
    bool progOn_ = false;
    bool joined_ = false;
    bool paused_ = false;

    // Input: a command being read, those waiting for the loop.
    bool inCommand_ = false;
    bool tooLong_ = false;
    std::string command_;
    size_t commandBytes_ = 0;
    std::deque<Command> waiting_;
    int64_t nextCommandUs_ = 0;
    size_t bootBuffered_ = 0;

    bool booting_ = false;
    int64_t bootDoneUs_ = 0;
    std::deque<std::pair<int64_t, std::string>> bootChatter_;

    std::vector<Received> received_;
};
