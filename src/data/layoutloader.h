// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <iosfwd>

class CMovenaDoc;
class MessageSink;
class WaitCursor;

// Reads a layout file's ITEM records into the document's grid. Mistakes in the file are shown
// by the script reader and the rest still loads; records for the same cell replace each other
// in file order, and cells the file does not name keep what they hold.
class CLayoutLoader {
public:
    static constexpr const char* ItemKeyword = "ITEM";

    // The cursor may be null where there is no screen.
    CLayoutLoader(MessageSink& messages, WaitCursor* cursor);

    // 1 when the file's contents could be taken into memory, 0 otherwise.
    int Load(CMovenaDoc& doc, std::istream& file);

private:
    MessageSink& messages_;
    WaitCursor* cursor_;
};
