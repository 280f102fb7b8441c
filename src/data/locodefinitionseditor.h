// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

class CMovenaDoc;
class DefinitionFields;
class MessageSink;
class NewAddressPrompt;

// What the loco definitions dialog does, without its window: steps through the document's list
// of defined addresses, shows one definition at a time in the fields, stores the operator's edits
// when asked, and adds and removes definitions. It works directly on the document's tables.
//
// While the list is empty there is nothing to show: the fields are empty and locked, the arrows
// and "Lok löschen" only beep, OK closes and nothing is stored.
class CLocoDefinitionsEditor {
public:
    // A speed field is read up to this many characters.
    static constexpr std::size_t SpeedTextLimit = 15;

    CLocoDefinitionsEditor(CMovenaDoc& doc, MessageSink& messages, DefinitionFields& fields,
                           NewAddressPrompt& prompt);
    CLocoDefinitionsEditor(const CLocoDefinitionsEditor&) = delete;
    CLocoDefinitionsEditor& operator=(const CLocoDefinitionsEditor&) = delete;

    // The dialog opens on the first definition of the list.
    void OnInitDialog();

    void ShowDefinition();
    void StoreDefinition();
    // 1 to go on, 0 to stay. Asks only when a field was edited; the mark is gone after asking,
    // whatever the answer.
    int AskToStore();

    // Any field edited by the operator.
    void OnFieldEdited() { ChangedMark = 1; }
    void OnPrevious();
    void OnNext();
    void OnNewLoco();
    void OnDeleteLoco();
    // 1: the dialog closes.
    int OnOK();

    bool HasDefinition() const;
    int Position() const { return position_; }
    uint8_t ShownAddress() const { return shownAddress_; }

    // 1 after an edit since the definition was shown or stored.
    int ChangedMark = 0;

    // The km/h a speed text stands for: its leading number (after blanks, within the first
    // SpeedTextLimit characters), or previous when it does not begin with one.
    static int32_t ParseSpeed(const std::string& text, int32_t previous);
    // A momentum time in tenths of a second as the field shows it: whole seconds alone, else
    // with one decimal after a comma ("3", "2,8").
    static std::string FormatSeconds(int32_t tenths);
    // The tenths a time text stands for: seconds with a decimal comma or point, rounded to a
    // tenth and limited to 0..60 s; previous when the text does not begin with a number.
    static int32_t ParseSeconds(const std::string& text, int32_t previous);

private:
    CMovenaDoc& doc_;
    MessageSink& messages_;
    DefinitionFields& fields_;
    NewAddressPrompt& prompt_;

    int position_ = 0;
    uint8_t shownAddress_ = 0;
    std::string name_;
    std::string bitmap_;
};
