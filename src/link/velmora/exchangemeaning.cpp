// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchangemeaning.h"

#include <cstdio>

#include "commandstationlink.h"
#include "packetlength.h"

namespace {

// Packet kinds and mode codes, as the builders of the protocol write them.
constexpr uint8_t Lead = 0xFF;
constexpr uint8_t KindVersion = 2;
constexpr uint8_t KindShort = 3;
constexpr uint8_t KindProgramming = 4;
constexpr uint8_t DirectMode = 0x11;
constexpr uint8_t PagedVerifyMode = 0x20;
constexpr uint8_t PagedWriteMode = 0x21;
constexpr uint8_t SimpleVerifyMode = 0x30;
constexpr uint8_t SimpleWriteMode = 0x31;
constexpr uint8_t VersionMark = 0x99;
constexpr uint8_t BitInstruction = 0x78;
constexpr uint8_t ByteWriteInstruction = 0x7C;

std::string Hex(uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

// The CV that register r on a page stands for: page 1 holds CVs 1 to 8 directly, every later
// page four CVs.
int PagedCv(int reg, int page) { return page == 1 ? reg + 1 : (page - 1) * 4 + reg + 1; }

PacketMeaning DecodeShort(const uint8_t* b) {
    PacketMeaning m;
    if (b[3] == SimpleVerifyMode || b[3] == SimpleWriteMode) {
        m.kind = b[3] == SimpleVerifyMode ? PacketMeaning::Kind::SimpleVerify
                                          : PacketMeaning::Kind::SimpleWrite;
        m.value = b[5];
        return m;
    }
    m.kind = PacketMeaning::Kind::LocoCommand;
    m.slot = b[3];
    m.address = b[4];
    m.direction = (b[5] & 0x20) != 0 ? 1 : 0;
    m.light = (b[5] & 0x10) != 0 ? 1 : 0;
    m.step = b[5] & 0x0F;
    return m;
}

PacketMeaning DecodeProgramming(const uint8_t* b) {
    PacketMeaning m;
    if (b[3] == DirectMode && b[4] == BitInstruction) {
        m.kind = PacketMeaning::Kind::DirectVerifyBit;
        m.cv = b[5] + 1;  // FF stands for CV 256 (and for CV 0, which no decoder has)
        m.value = (b[6] >> 3) & 1;
        m.bit = b[6] & 7;
    } else if (b[3] == DirectMode && b[4] == ByteWriteInstruction) {
        m.kind = PacketMeaning::Kind::DirectWriteByte;
        m.cv = b[5] + 1;  // FF stands for CV 256 (and for CV 0, which no decoder has)
        m.value = b[6];
    } else if (b[3] == PagedVerifyMode || b[3] == PagedWriteMode) {
        m.kind = b[3] == PagedVerifyMode ? PacketMeaning::Kind::PagedVerify
                                         : PacketMeaning::Kind::PagedWrite;
        m.reg = b[4] & 7;
        m.value = b[5];
        m.page = b[6];
        m.cv = PagedCv(m.reg, m.page);
    }
    return m;
}

std::string Quoted(uint8_t byte) {
    // Built by appending: GCC 12 at -O3 takes a prefix inserted before a temporary for an
    // overlapping copy and warns.
    std::string text;
    if (byte >= 0x20 && byte < 0x7F) {
        text += '"';
        text += static_cast<char>(byte);
        text += '"';
    } else {
        text = "0x";
        text += Hex(byte);
    }
    return text;
}

std::string Flushed(const LinkExchange& e) {
    if (e.FlushedCount == 0) return {};
    std::string text = "; vorher " + std::to_string(e.FlushedCount) +
                       (e.FlushedCount == 1 ? " fremdes Byte" : " fremde Bytes") + " verworfen";
    return text;
}

std::string AcknowledgedOr(const LinkExchange& e) {
    if (e.AnswerCount == 0) return "keine Antwort in der Zeit";
    if (e.Answer[0] == CommandStationLink::Acknowledge) return "bestätigt";
    return Quoted(e.Answer[0]) + " statt \"!\"";
}

}  // namespace

PacketMeaning DecodePacket(const uint8_t* bytes, int count, const KmhLookup& kmh) {
    if (count == 0) return {.kind = PacketMeaning::Kind::None};
    if (count < 3 || bytes[0] != Lead || bytes[1] != Lead || PacketLength(bytes[2]) != count) {
        return {};
    }
    PacketMeaning m;
    if (bytes[2] == KindVersion) {
        if (bytes[3] == VersionMark && bytes[4] == VersionMark)
            m.kind = PacketMeaning::Kind::VersionQuery;
    } else if (bytes[2] == KindShort) {
        m = DecodeShort(bytes);
    } else if (bytes[2] == KindProgramming) {
        m = DecodeProgramming(bytes);
    }
    if (m.kind == PacketMeaning::Kind::LocoCommand && kmh) m.kmh = kmh(m.address, m.step);
    return m;
}

std::string DescribePacket(const PacketMeaning& m) {
    using Kind = PacketMeaning::Kind;
    const std::string cv = "CV " + std::to_string(m.cv);
    switch (m.kind) {
        case Kind::None:
            return "nichts gesendet: Schnittstelle nicht offen";
        case Kind::LocoCommand: {
            std::string text = "Lok: Regler " + std::to_string(m.slot + 1) + ", Adresse " +
                               std::to_string(m.address);
            if (m.address == 255) text += " (leer)";
            text += m.direction == 1 ? ", vorwärts" : ", rückwärts";
            text += m.light == 1 ? ", Licht an" : ", Licht aus";
            text += ", Fahrstufe " + std::to_string(m.step);
            if (m.kmh >= 0) text += ", " + std::to_string(m.kmh) + " km/h";
            return text;
        }
        case Kind::VersionQuery:
            return "Versionsabfrage";
        case Kind::DirectVerifyBit:
            return "Programmieren direkt: " + cv + ", Bit " + std::to_string(m.bit) + " = " +
                   std::to_string(m.value) + " prüfen";
        case Kind::DirectWriteByte:
            return "Programmieren direkt: " + cv + " = " + std::to_string(m.value) + " schreiben";
        case Kind::PagedVerify:
        case Kind::PagedWrite:
            return "Programmieren Register/Seite: " + cv + " (Register " +
                   std::to_string(m.reg + 1) + ", Seite " + std::to_string(m.page) +
                   ") = " + std::to_string(m.value) +
                   (m.kind == Kind::PagedVerify ? " prüfen" : " schreiben");
        case Kind::SimpleVerify:
        case Kind::SimpleWrite:
            return "Programmieren einfach: Adresse = " + std::to_string(m.value) +
                   (m.kind == Kind::SimpleVerify ? " prüfen" : " schreiben");
        case Kind::Unknown:
            break;
    }
    return "unbekanntes Paket";
}

std::string DescribeAnswer(const LinkExchange& e, PacketMeaning::Kind kind) {
    using Kind = PacketMeaning::Kind;
    std::string text;
    if (e.End == LinkExchange::AnswerEnd::NotAwaited) {
        text = "nicht abgewartet";
    } else if (kind == Kind::VersionQuery) {
        text = e.AnswerCount == 0 ? "keine Antwort in der Zeit"
                                  : "Version " + std::to_string(e.Answer[0] >> 4) + "." +
                                        std::to_string(e.Answer[0] & 15);
    } else if (kind == Kind::LocoCommand || kind == Kind::None || kind == Kind::Unknown) {
        text = AcknowledgedOr(e);
    } else {
        // Programming: "!" within 10 ms, then the result byte.
        text = AcknowledgedOr(e);
        if (e.AnswerCount >= 1 && e.Answer[0] == CommandStationLink::Acknowledge) {
            if (e.AnswerCount >= 2) {
                text += e.Answer[1] != 0 ? ", Ergebnis ja" : ", Ergebnis nein";
            } else {
                text += ", kein Ergebnis in der Zeit";
            }
        }
    }
    return text + Flushed(e);
}
