// SPDX-License-Identifier: GPL-3.0-or-later
#include "layoutloader.h"

#include <utility>

#include "messagesink.h"
#include "movenadoc.h"
#include "scriptreader.h"
#include "waitcursor.h"

namespace {

// The ranges of an ITEM record's six values, in file order.
constexpr int32_t ColumnMax = CMovenaDoc::LayoutColumns - 1;
constexpr int32_t RowMax = CMovenaDoc::LayoutRows - 1;
constexpr int32_t ByteMax = 255;

// Restores the cursor on every way out of the load.
class CursorScope {
public:
    explicit CursorScope(WaitCursor* cursor) : cursor_(cursor) {
        if (cursor_ != nullptr) cursor_->Show();
    }
    ~CursorScope() {
        if (cursor_ != nullptr) cursor_->Restore();
    }
    CursorScope(const CursorScope&) = delete;
    CursorScope& operator=(const CursorScope&) = delete;

private:
    WaitCursor* cursor_;
};

// The boxes of the reader show the ordinary cursor while they wait for the operator, and the
// busy cursor comes back when the reading goes on.
class CursorPausingSink : public MessageSink {
public:
    explicit CursorPausingSink(MessageSink& messages) : messages_(messages) {}

    // From now on each box pauses this cursor.
    void PauseAroundBoxes(WaitCursor* cursor) { cursor_ = cursor; }

    MessageAnswer ShowMessage(const std::string& text, const std::string& title, MessageIcon icon,
                              MessageButtons buttons) override {
        if (cursor_ != nullptr) cursor_->Restore();
        const MessageAnswer answer = messages_.ShowMessage(text, title, icon, buttons);
        if (cursor_ != nullptr) cursor_->Show();
        return answer;
    }
    void Beep() override { messages_.Beep(); }

private:
    MessageSink& messages_;
    WaitCursor* cursor_ = nullptr;
};

// Looks at the file once without a word: does it hold a single ITEM record? Reading stops at
// the first one.
class SilentSink : public MessageSink {
public:
    MessageAnswer ShowMessage(const std::string&, const std::string&, MessageIcon,
                              MessageButtons) override {
        return MessageAnswer::Ok;
    }
    void Beep() override {}
};

bool HoldsAnItemRecord(std::istream& file) {
    SilentSink silent;
    CScriptReader reader(silent);
    if (!reader.Load(file)) return true;  // not known: the real reading tells what went wrong
    while (reader.NextRecord()) {
        if (reader.Keyword() == CLayoutLoader::ItemKeyword) return true;
    }
    return false;
}

}  // namespace

CLayoutLoader::CLayoutLoader(MessageSink& messages, WaitCursor* cursor, std::string fileName)
    : messages_(messages), cursor_(cursor), fileName_(std::move(fileName)) {}

std::string CLayoutLoader::NoLayoutText(const std::string& fileName) {
    const std::string name = fileName.empty() ? std::string("Die Datei") : "Die Datei " + fileName;
    return name +
           " enthält keine Layout-Zeile (ITEM=Spalte,Zeile,Art,P1,P2,P3) und wird nicht "
           "gelesen. Pult und Titel bleiben, wie sie waren.";
}

int CLayoutLoader::Load(CMovenaDoc& doc, std::istream& file) {
    foundLayout_ = HoldsAnItemRecord(file);
    if (!foundLayout_) {
        messages_.ShowMessage(NoLayoutText(fileName_), NoLayoutTitle, MessageIcon::Warning,
                              MessageButtons::Ok);
        return 1;
    }
    CursorPausingSink messages(messages_);
    CScriptReader reader(messages, fileName_);
    if (!reader.Load(file)) return 0;

    CursorScope busy(cursor_);
    messages.PauseAroundBoxes(cursor_);
    while (reader.NextRecord()) {
        if (reader.Keyword() != ItemKeyword) continue;
        // Read in this order whatever fails: a value in error reads as 0 or its lower bound,
        // and the cell is set all the same.
        const int32_t x = reader.ReadLong(0, ColumnMax);
        const int32_t y = reader.ReadLong(0, RowMax);
        const int32_t kind = reader.ReadLong(0, ByteMax);
        const int32_t p1 = reader.ReadLong(0, ByteMax);
        const int32_t p2 = reader.ReadLong(0, ByteMax);
        const int32_t p3 = reader.ReadLong(0, ByteMax);
        doc.SetCell(x, y, kind, p1, p2, p3);
    }
    return 1;
}
