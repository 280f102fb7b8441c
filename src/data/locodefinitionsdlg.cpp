// SPDX-License-Identifier: GPL-3.0-or-later
#include "locodefinitionsdlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "dialogfont.h"
#include "functionsdlg.h"
#include "locoitempreview.h"
#include "messagesink.h"
#include "newaddressdlg.h"
#include "qtpicturechooser.h"

namespace {
// The speed fields stand in rows of this many.
constexpr int SpeedColumns = 5;
}  // namespace

CLocoDefinitionsDlg::CLocoDefinitionsDlg(CMovenaDoc& doc, MessageSink& messages,
                                         std::string imagesFolder, QWidget* parent)
    : QDialog(parent),
      messages_(messages),
      pictures_(QString::fromStdString(imagesFolder), messages),
      ownChooser_(std::make_unique<QtPictureChooser>()),
      chooser_(ownChooser_.get()),
      editor_(doc, messages, *this, *this) {
    setWindowTitle(QStringLiteral("Lok Definitionen..."));
    setObjectName(QStringLiteral("LocoDefinitionsDialog"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFont(DefinitionsDialogFont());

    // Built in the dialog's tab order.
    auto* top = new QGridLayout;
    const std::pair<int, const char*> texts[] = {
        {AddressId, "Lok-Adresse:"}, {NameId, "Lok Name:"}, {BitmapId, "Lok Bitmap:"}};
    int row = 0;
    for (const auto& [id, label] : texts) {
        QLineEdit* field = AddField(id);
        auto* caption = new QLabel(QString::fromUtf8(label), this);
        caption->setBuddy(field);
        top->addWidget(caption, row, 0);
        top->addWidget(field, row, 1);
        ++row;
    }
    fields_[AddressId]->setReadOnly(true);
    top->addWidget(AddButton(ChoosePictureId, QString::fromUtf8("Bild wählen...")), 2, 2);

    // The loco as the panels' lists show it, and why its picture does not show if it does not.
    preview_ = new CLocoItemPreview(std::move(imagesFolder), this);
    preview_->setObjectName(QStringLiteral("preview"));
    pictureLine_ = new QLabel(this);
    pictureLine_->setObjectName(QStringLiteral("pictureProblem"));
    pictureLine_->setWordWrap(true);
    auto* shown = new QHBoxLayout;
    shown->addWidget(preview_, 0, Qt::AlignTop);
    shown->addWidget(pictureLine_, 1, Qt::AlignTop);

    auto* group = new QGroupBox(QStringLiteral("Geschwindigkeitsstufen (km/h)"), this);
    auto* speeds = new QGridLayout(group);
    for (int step = 0; step < DefinitionTexts::SpeedFieldCount; ++step) {
        QLineEdit* field = AddField(SpeedIds[step]);
        field->setParent(group);
        field->setAlignment(Qt::AlignRight);
        auto* caption = new QLabel(QStringLiteral("St. %1").arg(step), group);
        caption->setBuddy(field);
        const int r = step / SpeedColumns;
        const int c = 2 * (step % SpeedColumns);
        speeds->addWidget(caption, r, c);
        speeds->addWidget(field, r, c + 1);
    }

    // The momentum times, after the speeds as they belong to the loco's running too.
    auto* momentum = new QHBoxLayout;
    const std::pair<int, const char*> times[] = {{AccelerationId, "Anfahren (s)"},
                                                 {BrakingId, "Bremsen (s)"}};
    for (const auto& [id, label] : times) {
        QLineEdit* field = AddField(id);
        field->setAlignment(Qt::AlignRight);
        // As wide as a speed field: a time is a few characters.
        field->setMaximumWidth(fields_[SpeedIds[0]]->sizeHint().width());
        field->setToolTip(
            QStringLiteral("Sekunden von Stufe 0 bis 14, 0 bis 60 (z. B. 2,8); "
                           "0 = ohne Trägheit"));
        auto* caption = new QLabel(QString::fromUtf8(label), this);
        caption->setBuddy(field);
        momentum->addWidget(caption);
        momentum->addWidget(field);
    }
    momentum->addStretch();
    momentum->addWidget(AddButton(FunctionsId, QStringLiteral("Funktionen...")));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddButton(PreviousId, QStringLiteral("<")));
    buttons->addWidget(AddButton(NextId, QStringLiteral(">")));
    buttons->addWidget(AddButton(NewLocoId, QStringLiteral("Neue Lok")));
    buttons->addWidget(AddButton(DeleteId, QString::fromUtf8("Lok löschen")));
    buttons->addStretch();
    QPushButton* ok = AddButton(OkId, QStringLiteral("OK"));
    ok->setDefault(true);
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(shown);
    layout->addWidget(group);
    layout->addLayout(momentum);
    layout->addLayout(buttons);

    connect(buttons_[PreviousId], &QPushButton::clicked, this, [this] { editor_.OnPrevious(); });
    connect(buttons_[NextId], &QPushButton::clicked, this, [this] { editor_.OnNext(); });
    connect(buttons_[NewLocoId], &QPushButton::clicked, this, [this] { editor_.OnNewLoco(); });
    connect(buttons_[DeleteId], &QPushButton::clicked, this, [this] { editor_.OnDeleteLoco(); });
    connect(buttons_[ChoosePictureId], &QPushButton::clicked, this,
            &CLocoDefinitionsDlg::ChoosePicture);
    connect(buttons_[FunctionsId], &QPushButton::clicked, this,
            &CLocoDefinitionsDlg::EditFunctions);
    connect(ok, &QPushButton::clicked, this, [this] {
        if (editor_.OnOK() == 1) accept();
    });
    // Any change of an editable field's text counts as an edit; filling the fields is undone
    // by the editor right after.
    for (const auto& [id, field] : fields_) {
        if (id == AddressId) continue;
        connect(field, &QLineEdit::textChanged, this, [this] { editor_.OnFieldEdited(); });
    }
    for (const int id : {NameId, BitmapId}) {
        connect(fields_[id], &QLineEdit::textChanged, this, &CLocoDefinitionsDlg::ShowPreview);
    }

    editor_.OnInitDialog();
}

CLocoDefinitionsDlg::~CLocoDefinitionsDlg() = default;

void CLocoDefinitionsDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) pictures_.TellOnce(fields_[BitmapId]->text().toStdString());
}

void CLocoDefinitionsDlg::ShowPreview() {
    if (!editor_.HasDefinition()) {
        preview_->SetLoco(std::nullopt);
        pictureLine_->clear();
        return;
    }
    const std::string picture = fields_[BitmapId]->text().toStdString();
    preview_->SetLoco(
        LocoItem{editor_.ShownAddress(), fields_[NameId]->text().toStdString(), picture});
    pictureLine_->setText(pictures_.Line(picture));
}

QString CLocoDefinitionsDlg::PictureProblem() const { return pictureLine_->text(); }

void CLocoDefinitionsDlg::ChoosePicture() {
    if (!editor_.HasDefinition()) return;
    const std::optional<QString> file = chooser_->ChoosePicture(this, pictures_.ImagesFolder());
    if (!file) return;
    const PictureChoice choice = PictureNameForFile(pictures_.ImagesFolder(), *file);
    if (choice.Outcome != PictureChoice::Result::Taken) {
        pictures_.TellRefused(choice, *file);
        return;
    }
    // As if typed: the pick is an edit, stored or dropped as the operator then says.
    fields_[BitmapId]->setText(choice.Name);
    pictures_.TellOnce(choice.Name.toStdString());
}

void CLocoDefinitionsDlg::EditFunctions() {
    if (!editor_.HasDefinition()) return;
    const QString loco = QStringLiteral("Lok %1").arg(static_cast<int>(editor_.ShownAddress()));
    CFunctionsDlg functions(editor_.Functions(), loco, this);
    // Only OK takes the table; it then counts as an edit of the shown definition.
    if (functions.exec() == QDialog::Accepted) editor_.SetFunctions(functions.Functions());
}

void CLocoDefinitionsDlg::reject() {
    if (editor_.OnCancel() == 1) QDialog::reject();
}

QLineEdit* CLocoDefinitionsDlg::AddField(int id) {
    auto* field = new QLineEdit(this);
    field->setObjectName(QStringLiteral("control%1").arg(id));
    fields_[id] = field;
    return field;
}

QPushButton* CLocoDefinitionsDlg::AddButton(int id, const QString& text) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QStringLiteral("control%1").arg(id));
    // Return always means OK, wherever the focus is.
    button->setAutoDefault(false);
    buttons_[id] = button;
    return button;
}

QLineEdit* CLocoDefinitionsDlg::Field(int id) const {
    const auto found = fields_.find(id);
    return found == fields_.end() ? nullptr : found->second;
}

QPushButton* CLocoDefinitionsDlg::Button(int id) const {
    const auto found = buttons_.find(id);
    return found == buttons_.end() ? nullptr : found->second;
}

void CLocoDefinitionsDlg::Fill(const DefinitionTexts& texts) {
    fields_[AddressId]->setText(QString::fromStdString(texts.Address));
    fields_[NameId]->setText(QString::fromStdString(texts.Name));
    fields_[BitmapId]->setText(QString::fromStdString(texts.Bitmap));
    for (int step = 0; step < DefinitionTexts::SpeedFieldCount; ++step) {
        fields_[SpeedIds[step]]->setText(QString::fromStdString(texts.Speeds[step]));
    }
    fields_[AccelerationId]->setText(QString::fromStdString(texts.Acceleration));
    fields_[BrakingId]->setText(QString::fromStdString(texts.Braking));
    for (const auto& [id, field] : fields_) {
        if (id != AddressId) field->setEnabled(texts.Editable);
    }
    buttons_[ChoosePictureId]->setEnabled(texts.Editable);
    buttons_[FunctionsId]->setEnabled(texts.Editable);
    ShowPreview();
    // Shown on opening by showEvent, once the dialog is on the screen.
    if (isVisible()) pictures_.TellOnce(texts.Bitmap);
}

DefinitionTexts CLocoDefinitionsDlg::Read() const {
    DefinitionTexts texts;
    texts.Name = fields_.at(NameId)->text().toStdString();
    texts.Bitmap = fields_.at(BitmapId)->text().toStdString();
    for (int step = 0; step < DefinitionTexts::SpeedFieldCount; ++step) {
        texts.Speeds[step] = fields_.at(SpeedIds[step])->text().toStdString();
    }
    texts.Acceleration = fields_.at(AccelerationId)->text().toStdString();
    texts.Braking = fields_.at(BrakingId)->text().toStdString();
    return texts;
}

std::optional<int> CLocoDefinitionsDlg::AskNewAddress(const int32_t* defined, int definedCount,
                                                      const AddressRange& addresses) {
    CNewAddressDlg ask(messages_, defined, definedCount, this, addresses);
    ask.EnteredAddress = -1;
    if (ask.exec() != QDialog::Accepted) return std::nullopt;
    return ask.EnteredAddress;
}
