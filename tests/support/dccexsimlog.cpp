// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexsimlog.h"

#include <fstream>
#include <map>
#include <regex>

#include "dccexcommandline.h"

std::vector<DccExSimLogRecord> ReadDccExSimLog(const std::filesystem::path& path) {
    static const std::regex format(R"((\d+\.\d{3}) (RX|TX|DROP|LOST) (.*))");
    std::vector<DccExSimLogRecord> records;
    std::ifstream in(path);
    std::string text;
    while (std::getline(in, text)) {
        if (text.rfind("# ", 0) == 0) continue;
        std::smatch match;
        if (std::regex_match(text, match, format)) {
            records.push_back({std::stod(match[1]), match[2], match[3]});
        } else {
            records.push_back({0, "BAD", text});
        }
    }
    return records;
}

std::vector<DccExSimLogRecord> ReceivedCommands(const std::vector<DccExSimLogRecord>& records) {
    std::vector<DccExSimLogRecord> received;
    for (const DccExSimLogRecord& record : records) {
        if (record.Kind == "RX") received.push_back(record);
    }
    return received;
}

std::vector<DccExPacingFault> SpeedCommandsCloserThan(const std::vector<DccExSimLogRecord>& records,
                                                      double minGapMs) {
    using Kind = DccExCommandLine::Kind;
    std::map<int, double> lastByCab;
    std::vector<DccExPacingFault> faults;
    for (const DccExSimLogRecord& record : ReceivedCommands(records)) {
        const DccExCommandLine command = DccExCommandLine::Parse(record.Text);
        if (command.What != Kind::Throttle && command.What != Kind::ThrottleOld) continue;
        const auto last = lastByCab.find(command.Cab);
        if (last != lastByCab.end() && record.Ms - last->second < minGapMs) {
            faults.push_back({record, record.Ms - last->second});
        }
        lastByCab[command.Cab] = record.Ms;
    }
    return faults;
}
