// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <array>
#include <map>

#include "definitionfields.h"
#include "locodefinitionseditor.h"
#include "newaddressprompt.h"

class CMovenaDoc;
class MessageSink;
class QLineEdit;
class QPushButton;

// "Lok Definitionen...": steps through the loco definitions and edits, adds and deletes them.
// A thin window over CLocoDefinitionsEditor: it fills and reads the fields and passes the
// buttons on. Every way out of an edited definition (OK, Escape, the close box) asks first.
class CLocoDefinitionsDlg : public QDialog, private DefinitionFields, private NewAddressPrompt {
    Q_OBJECT

public:
    // Control numbers of the dialog.
    static constexpr int AddressId = 1008;
    static constexpr int NameId = 1009;
    static constexpr int BitmapId = 1010;
    static constexpr int PreviousId = 1025;
    static constexpr int NewLocoId = 1026;
    static constexpr int NextId = 1027;
    static constexpr int DeleteId = 1028;
    static constexpr int OkId = 1;
    // Momentum times in seconds.
    static constexpr int AccelerationId = 1030;
    static constexpr int BrakingId = 1031;
    // The speed fields in speed-step order 0..14.
    static constexpr std::array<int, DefinitionTexts::SpeedFieldCount> SpeedIds = {
        1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023, 1024, 1029};

    CLocoDefinitionsDlg(CMovenaDoc& doc, MessageSink& messages, QWidget* parent = nullptr);

    CLocoDefinitionsEditor& Editor() { return editor_; }
    // The edit or button with that control number, or null.
    QLineEdit* Field(int id) const;
    QPushButton* Button(int id) const;

public slots:
    // Escape and the close box: asks about unstored edits; Cancel keeps the dialog open.
    void reject() override;

private:
    void Fill(const DefinitionTexts& texts) override;
    DefinitionTexts Read() const override;
    std::optional<int> AskNewAddress(const int32_t* defined, int definedCount) override;

    QLineEdit* AddField(int id);
    QPushButton* AddButton(int id, const QString& text);

    MessageSink& messages_;
    std::map<int, QLineEdit*> fields_;
    std::map<int, QPushButton*> buttons_;
    CLocoDefinitionsEditor editor_;
};
