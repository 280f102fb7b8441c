// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "locofunctions.h"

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
    // A km/h is a whole number of up to three digits, as the speed display shows it.
    static constexpr std::size_t MaxSpeedDigits = 3;

    CLocoDefinitionsEditor(CMovenaDoc& doc, MessageSink& messages, DefinitionFields& fields,
                           NewAddressPrompt& prompt);
    CLocoDefinitionsEditor(const CLocoDefinitionsEditor&) = delete;
    CLocoDefinitionsEditor& operator=(const CLocoDefinitionsEditor&) = delete;

    // The dialog opens on the first definition of the list.
    void OnInitDialog();

    void ShowDefinition();
    void StoreDefinition();
    // 1 to go on, 0 to stay. Asks only when a field was edited since the definition was shown
    // or stored: "Ja" stores (unless a km/h field holds no whole number from 0 to 999, which is
    // said, and the dialog stays), "Nein" drops the edits and shows the stored definition again,
    // "Abbrechen" stays with the edits, which still count as edited.
    int AskToStore();

    // Any field edited by the operator.
    void OnFieldEdited() { ChangedMark = 1; }
    void OnPrevious();
    void OnNext();
    void OnNewLoco();
    void OnDeleteLoco();
    // 1: the dialog closes.
    int OnOK();
    // Escape or the close box: asks like every other way away from an edited definition.
    // 1: the dialog closes.
    int OnCancel();

    // The shown loco's function labels and latching as they stand in the dialog: stored with
    // the rest of the definition, and dropped with it.
    const LocoFunctions& Functions() const { return functions_; }
    // The operator's edit from the functions dialog; a change counts as an edit.
    void SetFunctions(const LocoFunctions& functions);

    bool HasDefinition() const;
    int Position() const { return position_; }
    int ShownAddress() const { return shownAddress_; }

    // 1 after an edit since the definition was shown or stored.
    int ChangedMark = 0;

    // The km/h a speed text stands for: a whole number from 0 to 999, blanks around it allowed;
    // nothing for any other text.
    static std::optional<int32_t> ParseSpeed(const std::string& text);
    // A momentum time in tenths of a second as the field shows it: whole seconds alone, else
    // with one decimal after a comma ("3", "2,8").
    static std::string FormatSeconds(int32_t tenths);
    // The tenths a time text stands for: seconds from 0 to 60 with at most one decimal after a
    // comma or a point, blanks around it allowed; an empty field is 0. Nothing for any other
    // text.
    static std::optional<int32_t> ParseSeconds(const std::string& text);

private:
    CMovenaDoc& doc_;
    MessageSink& messages_;
    DefinitionFields& fields_;
    NewAddressPrompt& prompt_;

    int position_ = 0;
    int shownAddress_ = 0;
    std::string name_;
    std::string bitmap_;
    LocoFunctions functions_;
};
