// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchangemeaning.h"
#include "linkexchange.h"

// The traffic monitor's text form of an exchange: one line, its fields split by tabs, in the
// order of the columns below. The first seven fields hold the exchange itself and read back
// exactly; the last two say what it meant and are written for people, not read back.
namespace TrafficLine {

enum Column {
    TimeColumn,
    GapsColumn,
    SentColumn,
    AnswerColumn,
    EndColumn,
    AnswerMsColumn,
    FlushedColumn,
    MeaningColumn,
    AnswerMeaningColumn,
    ColumnCount
};

// The columns' titles, also the header of a saved file.
const std::array<const char*, ColumnCount>& Titles();

std::string Field(const LinkExchange& exchange, int column, const KmhLookup& kmh = {});
std::string Format(const LinkExchange& exchange, const KmhLookup& kmh = {});
// Null when the line is not one that Format writes.
std::optional<LinkExchange> Parse(std::string_view line);

// A whole saved file: a header of comment lines ('#'), then one exchange a line.
std::string FormatFile(const std::vector<LinkExchange>& exchanges, const KmhLookup& kmh = {});
// Null when any line other than a comment or a blank one does not read; badLine then holds
// its number (from 1).
std::optional<std::vector<LinkExchange>> ParseFile(std::string_view text, int* badLine = nullptr);

}  // namespace TrafficLine
