// SPDX-License-Identifier: GPL-3.0-or-later
// The definitions dialog's picture: the preview as the panels show the loco, PNG and JPEG files,
// a picture that cannot be read, and "Bild wählen...".
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "encodedpictures.h"
#include "locodefinitionsdlg.h"
#include "locoitemgeometry.h"
#include "locoitempreview.h"
#include "movenadoc.h"
#include "picturechooser.h"
#include "profile.h"
#include "recordingmessagesink.h"
#include "tempfolder.h"

namespace {

using Id = CLocoDefinitionsDlg;

// Answers "Bild wählen..." from a script, as the operator would in the file dialog.
class ScriptedChooser : public PictureChooser {
public:
    std::optional<QString> ChoosePicture(QWidget* /*parent*/, const QString& folder) override {
        folders.push_back(folder);
        if (answers.empty()) return std::nullopt;
        std::optional<QString> next = answers.front();
        answers.pop_front();
        return next;
    }

    std::deque<std::optional<QString>> answers;
    std::vector<QString> folders;
};

std::string Definition(int address, const std::string& name, const std::string& picture) {
    char section[24];
    std::snprintf(section, sizeof section, "[LocDef_%02d]\n", address);
    return section + ("Name=" + name + "\nBitmap=" + picture + "\n");
}

class DefinitionsPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        images = QString::fromStdString(folder.File("images/"));
        ASSERT_TRUE(QDir().mkpath(images));
        const QByteArray png = EncodedPicture("png");
        Write("BR218.png", png);
        Write("V100.JPG", EncodedPicture("jpeg"));
        // Cut off halfway, as an interrupted copy leaves it.
        Write("E44.png", png.left(png.size() / 2));
        Write("notes.txt", "Bilder");
        WriteBytes(folder.File("outside.png"), png.toStdString());
    }

    void Write(const char* name, const QByteArray& bytes) {
        QFile file(images + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    void Open(const std::string& roster) {
        WriteBytes(folder.File("Movena.ini"), roster);
        profile = std::make_unique<Profile>(folder.File("Movena.ini"));
        doc = std::make_unique<CMovenaDoc>(*profile);
        dialog = std::make_unique<CLocoDefinitionsDlg>(*doc, messages, images.toStdString());
        dialog->UsePictureChooser(chooser);
        dialog->show();
    }

    std::string Text(int id) const { return dialog->Field(id)->text().toStdString(); }
    QRgb PreviewPixel(QPoint unscaled) const {
        return dialog->Preview()->grab().toImage().pixel(unscaled * CLocoItemPreview::Scale);
    }
    QPoint PictureAt() const { return LocoItemPictureOrigin(QRect(0, 0, 145, LocoItemHeight)); }

    TempFolder folder;
    QString images;
    RecordingMessageSink messages;
    ScriptedChooser chooser;
    std::unique_ptr<Profile> profile;
    std::unique_ptr<CMovenaDoc> doc;
    std::unique_ptr<CLocoDefinitionsDlg> dialog;
};

}  // namespace

// PNG and JPEG pictures show in the preview like bitmaps; one cut short shows the empty picture,
// the line beside it says why, and a box says it once however often the loco is shown.
TEST_F(DefinitionsPictureTest, PngAndJpegShowAndACutPictureIsToldOnce) {
    Open(Definition(3, "BR 218 Diesellok", "BR218.png") + Definition(7, "V 100", "v100.jpg") +
         Definition(12, "E 44", "E44.png") + Definition(15, "Ohne", ""));
    ASSERT_TRUE(dialog->Preview()->Loco().has_value());
    EXPECT_EQ(LocoItemText(*dialog->Preview()->Loco()), "BR 218 Diesellok (3)");
    EXPECT_EQ(PreviewPixel(PictureAt() + QPoint(8, 8)), qRgb(255, 0, 0));
    EXPECT_TRUE(dialog->PictureProblem().isEmpty());

    dialog->Button(Id::NextId)->click();
    EXPECT_TRUE(Near(PreviewPixel(PictureAt() + QPoint(40, 8)), qRgb(0, 255, 0), 40));
    EXPECT_TRUE(dialog->PictureProblem().isEmpty());
    EXPECT_TRUE(messages.shown.empty());

    dialog->Button(Id::NextId)->click();
    EXPECT_EQ(PreviewPixel(PictureAt() + QPoint(8, 8)), qRgb(255, 255, 255));
    EXPECT_TRUE(dialog->PictureProblem().contains("PNG")) << dialog->PictureProblem().toStdString();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("E44.png"), std::string::npos) << messages.shown[0].text;
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Warning);

    // Back and forth: the line stays, the box is not repeated; no picture named says nothing.
    dialog->Button(Id::PreviousId)->click();
    dialog->Button(Id::NextId)->click();
    dialog->Button(Id::NextId)->click();
    EXPECT_TRUE(dialog->PictureProblem().isEmpty());
    dialog->Button(Id::PreviousId)->click();
    EXPECT_FALSE(dialog->PictureProblem().isEmpty());
    EXPECT_EQ(messages.shown.size(), 1u);

    // A name without its file is said on the line only, and the preview follows the typing.
    dialog->Field(Id::BitmapId)->setText("fehlt.png");
    EXPECT_EQ(dialog->PictureProblem().toStdString(), "Kein Bild „fehlt.png“ im Bilder-Ordner.");
    dialog->Field(Id::NameId)->setText("E 44 neu");
    EXPECT_EQ(LocoItemText(*dialog->Preview()->Loco()), "E 44 neu (12)");
    EXPECT_EQ(messages.shown.size(), 1u);
}

// A cut picture named by the loco the dialog opens on is told once it is on the screen.
TEST_F(DefinitionsPictureTest, OpeningOnACutPictureTellsIt) {
    Open(Definition(12, "E 44", "E44.png"));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("E44.png"), std::string::npos);
}

// "Bild wählen..." starts in the images folder and puts the name that finds the file into the
// field, as an edit. A file the roster cannot name is refused with a box and the field kept.
TEST_F(DefinitionsPictureTest, BildWaehlenPutsTheNameIntoTheField) {
    Open(Definition(3, "BR 218", "") + Definition(7, "V 100", ""));
    QPushButton* choose = dialog->Button(Id::ChoosePictureId);
    ASSERT_NE(choose, nullptr);
    EXPECT_EQ(choose->text().toStdString(), "Bild wählen...");

    chooser.answers = {images + "BR218.png"};
    choose->click();
    EXPECT_EQ(chooser.folders.at(0), images);
    EXPECT_EQ(Text(Id::BitmapId), "BR218.png");
    EXPECT_EQ(dialog->Editor().ChangedMark, 1);
    EXPECT_EQ(PreviewPixel(PictureAt() + QPoint(8, 8)), qRgb(255, 0, 0));
    EXPECT_TRUE(messages.shown.empty());

    const struct {
        QString file;
        const char* says;
    } refused[] = {
        {QString::fromStdString(folder.File("outside.png")), "im Bilder-Ordner liegen"},
        {images + "notes.txt", "kein Lokbild"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.file.toStdString());
        messages.shown.clear();
        chooser.answers = {r.file};
        choose->click();
        EXPECT_EQ(Text(Id::BitmapId), "BR218.png");
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_NE(messages.shown[0].text.find(r.says), std::string::npos) << messages.shown[0].text;
    }

    // Cancelled: nothing changes. A cut picture is taken, shown empty, and said once.
    messages.shown.clear();
    chooser.answers = {std::nullopt, images + "E44.png"};
    choose->click();
    EXPECT_EQ(Text(Id::BitmapId), "BR218.png");
    choose->click();
    EXPECT_EQ(Text(Id::BitmapId), "E44.png");
    EXPECT_EQ(messages.shown.size(), 1u);

    // "Ja" stores the picked name like a typed one.
    messages.shown.clear();
    chooser.answers = {images + "V100.JPG"};
    choose->click();
    dialog->Button(Id::NextId)->click();
    EXPECT_EQ(doc->Definition(3).Bitmap, "V100.JPG");
}
