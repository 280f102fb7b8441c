// SPDX-License-Identifier: GPL-3.0-or-later
// Layout files: the script reader with the layout loader behind it, then the reader alone with
// every kind of token the file's bytes ask for.
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzzentry.h"
#include "layoutloader.h"
#include "messagesink.h"
#include "movenadoc.h"
#include "profile.h"
#include "scriptreader.h"

namespace {

// Counts the boxes instead of keeping their texts, so a long run costs no memory.
class CountingSink : public MessageSink {
public:
    MessageAnswer ShowMessage(const std::string&, const std::string&, MessageIcon,
                              MessageButtons) override {
        ++boxes;
        return MessageAnswer::Ok;
    }
    void Beep() override {}
    int boxes = 0;
};

void Check(bool condition) {
    if (!condition) std::abort();
}

CMovenaDoc& Document() {
    // No profile file: the document is built once, its grid emptied for each input.
    static Profile profile{std::string()};
    static CMovenaDoc doc(profile);
    return doc;
}

void ReadEveryToken(const std::string& bytes) {
    CountingSink messages;
    CScriptReader reader(messages);
    std::istringstream file(bytes);
    Check(reader.Load(file) == 1);
    std::size_t choice = 0;
    while (reader.NextRecord()) {
        Check(reader.Keyword().size() == 4);
        // Enough calls to run past the end of the longest line.
        for (int call = 0; call < 8; ++call, ++choice) {
            const auto pick = static_cast<unsigned char>(bytes[choice % bytes.size()]);
            if (pick % 4 == 3) {
                const auto min = static_cast<int32_t>(pick) - 128;
                const int32_t value = reader.ReadLong(min, min + pick % 7);
                if (pick % 7 > 0) Check(value >= min && value <= min + pick % 7);
            } else {
                reader.NextToken(static_cast<CScriptReader::TokenType>(pick % 4));
            }
            Check(reader.Token().size() < CScriptReader::LineBytes);
        }
    }
    Check(reader.ErrorBoxesShown() <= CScriptReader::MaxErrorBoxes + 1);
    Check(messages.boxes == reader.ErrorBoxesShown());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CMovenaDoc& doc = Document();
    doc.Grid = {};

    CountingSink messages;
    std::istringstream file(bytes);
    CLayoutLoader loader(messages, nullptr);
    Check(loader.Load(doc, file) == 1);
    Check(messages.boxes <= CScriptReader::MaxErrorBoxes + 1);
    // A file that is no layout gets its one box and changes nothing.
    if (!loader.FoundLayout()) {
        Check(messages.boxes == 1);
        for (const auto& column : doc.Grid) {
            for (const LayoutCell& cell : column) Check(cell.Kind == LayoutCell::EmptyKind);
        }
    }
    if (size == 0) return 0;
    ReadEveryToken(bytes);
    return 0;
}
