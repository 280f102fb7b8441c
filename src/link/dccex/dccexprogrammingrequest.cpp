// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexprogrammingrequest.h"

#include "dccexmessages.h"
#include "dccexstationevent.h"

namespace {
using Kind = DccExStationEvent::Kind;
using Operation = DccExProgrammingRequest::Operation;

// Both ends are included: Between(1024, 1, 1024) is true.
bool Between(int number, int first, int last) { return number >= first && number <= last; }

// A written value comes back as written, or as a failure code.
bool Echoes(int result, int written) { return result == written || result < 0; }
}  // namespace

// The factories set unused fields to 0, so the defaulted operator== compares two requests of the
// same kind only by the numbers they carry.
DccExProgrammingRequest DccExProgrammingRequest::ReadCv(int cv) {
    return {Operation::ReadCv, cv, 0, 0};
}

DccExProgrammingRequest DccExProgrammingRequest::WriteCv(int cv, int value) {
    return {Operation::WriteCv, cv, 0, value};
}

DccExProgrammingRequest DccExProgrammingRequest::ReadBit(int cv, int bit) {
    return {Operation::ReadBit, cv, bit, 0};
}

DccExProgrammingRequest DccExProgrammingRequest::WriteBit(int cv, int bit, int value) {
    return {Operation::WriteBit, cv, bit, value};
}

DccExProgrammingRequest DccExProgrammingRequest::ReadAddress() {
    return {Operation::ReadAddress, 0, 0, 0};
}

DccExProgrammingRequest DccExProgrammingRequest::WriteAddress(int address) {
    return {Operation::WriteAddress, 0, 0, address};
}

bool DccExProgrammingRequest::IsRead() const {
    return What == Operation::ReadCv || What == Operation::ReadBit ||
           What == Operation::ReadAddress;
}

// The ranges are CV 1..1024, bit 0..7, byte 0..255, bit value 0 or 1, and address 1..10239;
// ReadAddress carries no number. Example: WriteBit(29, 8, 1) fails on the bit and WriteCv(0, 3)
// fails on the CV.
bool DccExProgrammingRequest::InRange() const {
    const bool cv = Between(Cv, FirstCv, LastCv);
    const bool bit = Between(Bit, 0, LastBit);
    switch (What) {
        case Operation::ReadCv:
            return cv;
        case Operation::WriteCv:
            return cv && Between(Value, 0, LastValue);
        case Operation::ReadBit:
            return cv && bit;
        case Operation::WriteBit:
            return cv && bit && Between(Value, 0, 1);
        case Operation::ReadAddress:
            return true;
        case Operation::WriteAddress:
            return Between(Value, FirstAddress, LastAddress);
    }
    // This is reached only with a What outside the enumerators.
    return false;
}

// Cv and Bit are ignored for the address operations. Example: WriteBit(29, 5, 1).Line() is "<B 29
// 5 1>".
std::string DccExProgrammingRequest::Line() const {
    switch (What) {
        case Operation::ReadCv:
            return DccExCommand::ReadCv(Cv);
        case Operation::WriteCv:
            return DccExCommand::WriteCv(Cv, Value);
        case Operation::ReadBit:
            return DccExCommand::ReadBit(Cv, Bit);
        case Operation::WriteBit:
            return DccExCommand::WriteBit(Cv, Bit, Value);
        case Operation::ReadAddress:
            return DccExCommand::ReadAddress();
        case Operation::WriteAddress:
            return DccExCommand::WriteAddress(Value);
    }
    return {};
}

bool DccExProgrammingRequest::AnsweredBy(const DccExStationEvent& result) const {
    // This is checked before the operation's own shape, so an r-form address result carrying
    // NoProgrammingTrack ends any request, even a CV write.
    if (result.What == Kind::Address && result.Opcode == 'r' &&
        result.Address == DccExStationEvent::NoProgrammingTrack) {
        return true;
    }
    switch (What) {
        // Echo is excluded so that an old-form result echoing another client's command is not
        // taken for this read.
        case Operation::ReadCv:
            // <v cv value> as the station answers; <r cv value> as some of its pages print it.
            return result.What == Kind::CvValue && !result.Echo && result.Cv == Cv &&
                   (result.Opcode == 'v' || result.Opcode == 'r');
        // Echoes lets a failure code answer: WriteCv(8, 3) is answered by <r 8 3> or by <r 8 -1>,
        // but not by <r 8 4>.
        case Operation::WriteCv:
            // <r cv value>; <w cv value> as the summary page prints it.
            return result.What == Kind::CvValue && !result.Echo && result.Cv == Cv &&
                   (result.Opcode == 'r' || result.Opcode == 'w') && Echoes(result.Value, Value);
        // A read has no value to compare, so only the v form with matching CV and bit answers it.
        case Operation::ReadBit:
            return result.What == Kind::CvBitValue && result.Opcode == 'v' && result.Cv == Cv &&
                   result.Bit == Bit;
        case Operation::WriteBit:
            // <r0|0|cv bit value>: the bit write answers in the old form, its echo numbers 0
            // (other numbers echo another client's old-form command).
            return result.What == Kind::CvBitValue && result.Opcode == 'r' && result.Echo &&
                   result.Echo1 == 0 && result.Echo2 == 0 && result.Cv == Cv && result.Bit == Bit &&
                   Echoes(result.Value, Value);
        case Operation::ReadAddress:
            // There is no number to match, so any address or long-address result answers the read.
            return result.What == Kind::Address || result.What == Kind::LongAddressUnsupported;
        case Operation::WriteAddress:
            // Example: WriteAddress(3) is answered by <w 3> or by a negative code, but not by <w
            // 4>.
            return result.What == Kind::AddressWritten && Echoes(result.Address, Value);
    }
    return false;
}
