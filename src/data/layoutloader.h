// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <iosfwd>
#include <string>

class CMovenaDoc;
class MessageSink;
class WaitCursor;

// Reads a layout file's ITEM records into the document's grid. Mistakes in the file are shown
// by the script reader and the rest still loads; records for the same cell replace each other
// in file order, and cells the file does not name keep what they hold. A file without a single
// ITEM record (a picture picked by mistake) is not a layout: one box says so and the grid stays
// as it was.
class CLayoutLoader {
public:
    static constexpr const char* ItemKeyword = "ITEM";
    static constexpr const char* NoLayoutTitle = "Keine Layout-Datei";

    // The cursor may be null where there is no screen. fileName (without its folder) names the
    // file in the boxes.
    CLayoutLoader(MessageSink& messages, WaitCursor* cursor, std::string fileName = {});

    // 1 when the file's contents could be taken into memory, 0 otherwise.
    int Load(CMovenaDoc& doc, std::istream& file);
    // The last Load found at least one ITEM record, so the file counts as a layout.
    bool FoundLayout() const { return foundLayout_; }

    static std::string NoLayoutText(const std::string& fileName);

private:
    MessageSink& messages_;
    WaitCursor* cursor_;
    std::string fileName_;
    bool foundLayout_ = false;
};
