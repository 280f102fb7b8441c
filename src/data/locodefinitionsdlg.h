// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <array>
#include <map>
#include <memory>
#include <string>

#include "definitionfields.h"
#include "locodefinitionseditor.h"
#include "newaddressprompt.h"
#include "picturereport.h"

class CLocoItemPreview;
class CMovenaDoc;
class MessageSink;
class PictureChooser;
class QLabel;
class QLineEdit;
class QPushButton;

// "Lok Definitionen...": steps through the loco definitions and edits, adds and deletes them.
// A thin window over CLocoDefinitionsEditor: it fills and reads the fields and passes the
// buttons on. Every way away from an edited definition (the arrows, "Neue Lok", OK, Escape, the
// close box) asks first. Beside the fields the loco shows as the panels' lists will show it, and
// "Bild wählen..." picks its picture from the images folder (a path ending with '/').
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
    // "Bild wählen...".
    static constexpr int ChoosePictureId = 1032;
    // "Funktionen...": labels and latching of F1..F28.
    static constexpr int FunctionsId = 1033;
    // The speed fields in speed-step order 0..14.
    static constexpr std::array<int, DefinitionTexts::SpeedFieldCount> SpeedIds = {
        1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023, 1024, 1029};

    CLocoDefinitionsDlg(CMovenaDoc& doc, MessageSink& messages, std::string imagesFolder,
                        QWidget* parent = nullptr);
    ~CLocoDefinitionsDlg() override;

    // Takes the place of the file dialog; the chooser must outlive the dialog.
    void UsePictureChooser(PictureChooser& chooser) { chooser_ = &chooser; }

    CLocoDefinitionsEditor& Editor() { return editor_; }
    // The edit or button with that control number, or null.
    QLineEdit* Field(int id) const;
    QPushButton* Button(int id) const;
    CLocoItemPreview* Preview() const { return preview_; }
    // Why the shown loco has no picture; empty when it shows one or names none.
    QString PictureProblem() const;

protected:
    // A picture that cannot be read is told about once the dialog is on the screen.
    void showEvent(QShowEvent* event) override;

public slots:
    // Escape and the close box: asks about unstored edits; Cancel keeps the dialog open.
    void reject() override;

private:
    void Fill(const DefinitionTexts& texts) override;
    DefinitionTexts Read() const override;
    std::optional<int> AskNewAddress(const int32_t* defined, int definedCount,
                                     const AddressRange& addresses) override;

    QLineEdit* AddField(int id);
    QPushButton* AddButton(int id, const QString& text);
    void ChoosePicture();
    void EditFunctions();
    void ShowPreview();

    MessageSink& messages_;
    PictureReport pictures_;
    std::unique_ptr<PictureChooser> ownChooser_;
    PictureChooser* chooser_;
    CLocoItemPreview* preview_ = nullptr;
    QLabel* pictureLine_ = nullptr;
    std::map<int, QLineEdit*> fields_;
    std::map<int, QPushButton*> buttons_;
    CLocoDefinitionsEditor editor_;
};
