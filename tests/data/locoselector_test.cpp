// SPDX-License-Identifier: GPL-3.0-or-later
#include "locoselector.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "encodedpictures.h"
#include "locoitem.h"
#include "locoitemgeometry.h"
#include "locotypesearch.h"
#include "picturefixtures.h"

namespace {

// An images folder as a user would fill it, names in assorted case, and a selector on it.
class LocoSelectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        images_ = root_.path() + QStringLiteral("/images/");
        ASSERT_TRUE(QDir().mkpath(images_));
        ASSERT_TRUE(
            QFile::copy(FixturePath("loco60x30.bmp"), images_ + QStringLiteral("Lok1.bmp")));
        ASSERT_TRUE(
            QFile::copy(FixturePath("tall20x40.bmp"), images_ + QStringLiteral("HOCH.BMP")));
        QFile broken(images_ + QStringLiteral("Kaputt.bmp"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write(FixtureBytes("loco60x30.bmp").left(600));
        broken.close();
        QFile png(images_ + QStringLiteral("e94.png"));
        ASSERT_TRUE(png.open(QIODevice::WriteOnly));
        png.write(EncodedPicture("png"));
        png.close();

        selector_.SetImagesFolder(images_.toStdString());
        selector_.AddLoco(3, "BR 03", "lok1");
        selector_.AddLoco(18, "Hoch", "Hoch");
        selector_.AddLoco(42, "Kaputt", "Kaputt");
        selector_.AddLoco(77, "Ohne Bild", "");
    }

    // The name band's black pixels from column x on.
    static int InkFrom(const QImage& surface, int x) {
        return CountPixels(surface, QRect(x, 3, 160 - x, 10), Black);
    }

    // Item position drawn into an item rectangle at (5, 3) of a 160 x 60 sentinel surface.
    QImage Drawn(int position, bool selected) {
        QImage surface = SentinelSurface(160, 60);
        QPainter painter(&surface);
        selector_.DrawItem(painter, Item, position, selected);
        return surface;
    }

    const QRect Item{5, 3, 145, LocoItemHeight};
    QTemporaryDir root_;
    QString images_;
    CLocoSelector selector_;
};

TEST_F(LocoSelectorTest, ItemsKeepTheirOrderAndCarryNumberedTexts) {
    ASSERT_EQ(selector_.LocoCount(), 4);
    ASSERT_EQ(selector_.count(), 4);
    const char* texts[] = {"Item 00", "Item 01", "Item 02", "Item 03"};
    const int addresses[] = {3, 18, 42, 77};
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(selector_.itemText(p), QString::fromLatin1(texts[p]));
        EXPECT_EQ(selector_.LocoAddress(p), addresses[p]);
    }
    EXPECT_EQ(selector_.LocoName(1), "Hoch");
    EXPECT_EQ(selector_.PictureName(0), "lok1");
    EXPECT_EQ(selector_.LocoAddress(4), -1);
    // Adding never selects.
    EXPECT_EQ(selector_.currentIndex(), -1);

    selector_.setCurrentIndex(2);
    selector_.ClearLocos();
    EXPECT_EQ(selector_.LocoCount(), 0);
    EXPECT_EQ(selector_.count(), 0);
    EXPECT_EQ(selector_.currentIndex(), -1);
    selector_.AddLoco(5, "E 94", "E94");
    EXPECT_EQ(selector_.itemText(0), QStringLiteral("Item 00"));
    EXPECT_EQ(selector_.LocoName(0), "E 94");
}

TEST_F(LocoSelectorTest, SelectsByPositionOrNoneAndReportsOnlyTheOperatorsPicks) {
    QSignalSpy picked(&selector_, &CLocoSelector::LocoSelected);
    selector_.setCurrentIndex(2);
    EXPECT_EQ(selector_.currentIndex(), 2);
    selector_.setCurrentIndex(-1);
    EXPECT_EQ(selector_.currentIndex(), -1);
    EXPECT_EQ(picked.count(), 0);

    selector_.show();
    selector_.setFocus();
    QTest::keyClick(&selector_, Qt::Key_Down);
    EXPECT_EQ(selector_.currentIndex(), 0);
    QTest::keyClick(&selector_, Qt::Key_Down);
    ASSERT_EQ(picked.count(), 2);
    EXPECT_EQ(picked.at(1).at(0).toInt(), 1);
    EXPECT_EQ(selector_.currentIndex(), 1);
}

TEST_F(LocoSelectorTest, ItemShowsNameAtTopAndPictureBelowIt) {
    const QImage surface = Drawn(0, false);
    const QPoint picture = LocoItemPictureOrigin(Item);
    ASSERT_EQ(picture, QPoint(7, 13));

    // The 60 x 30 picture unscaled, its corners at their places.
    EXPECT_EQ(surface.pixel(picture), Red);
    EXPECT_EQ(surface.pixel(picture + QPoint(59, 29)), Blue);
    EXPECT_EQ(surface.pixel(picture + QPoint(30, 5)), Lime);
    // White round it, the item not framed.
    EXPECT_EQ(surface.pixel(picture + QPoint(-1, 0)), White);
    EXPECT_EQ(surface.pixel(picture + QPoint(60, 0)), White);
    EXPECT_EQ(surface.pixel(picture + QPoint(0, 30)), White);
    EXPECT_EQ(surface.pixel(Item.topLeft()), White);
    EXPECT_EQ(surface.pixel(Item.bottomRight()), White);

    // The name in black in the ten rows above the picture, starting 2 pixels in.
    const QRect nameBand(LocoItemNameOrigin(Item), QSize(100, 10));
    EXPECT_GT(CountPixels(surface, nameBand, Black), 10);
    EXPECT_EQ(CountPixels(surface, QRect(Item.left(), Item.top(), 2, Item.height()), Black), 0);
    EXPECT_EQ(CountPixels(surface, QRect(picture.x(), picture.y(), 145, 34), Black), 0);

    // Nothing outside the item.
    EXPECT_EQ(CountPixels(surface, surface.rect(), Sentinel), 160 * 60 - 145 * LocoItemHeight);
}

TEST_F(LocoSelectorTest, SelectedItemIsFramedInBlack) {
    const QImage surface = Drawn(0, true);
    for (QPoint edge : {Item.topLeft(), Item.topRight(), Item.bottomLeft(), Item.bottomRight(),
                        QPoint(80, Item.top()), QPoint(Item.left(), 25), QPoint(Item.right(), 25),
                        QPoint(80, Item.bottom())})
        EXPECT_EQ(surface.pixel(edge), Black) << edge.x() << "," << edge.y();
    EXPECT_EQ(surface.pixel(Item.topLeft() + QPoint(1, 1)), White);
    EXPECT_EQ(surface.pixel(Item.bottomRight() - QPoint(1, 1)), White);
    EXPECT_EQ(surface.pixel(LocoItemPictureOrigin(Item)), Red);
    EXPECT_EQ(CountPixels(surface, surface.rect(), Sentinel), 160 * 60 - 145 * LocoItemHeight);
}

TEST_F(LocoSelectorTest, TallPictureIsCutAtTheItemsFoot) {
    const QImage surface = Drawn(1, false);
    const QPoint picture = LocoItemPictureOrigin(Item);
    EXPECT_EQ(surface.pixel(picture), Yellow);
    // Picture rows 30 to 33 still show in the item's last rows; row 34 on lies below it.
    EXPECT_EQ(surface.pixel(picture + QPoint(0, 30)), Magenta);
    EXPECT_EQ(surface.pixel(picture.x(), Item.bottom()), Magenta);
    EXPECT_EQ(surface.pixel(picture.x(), Item.bottom() + 1), Sentinel);
    EXPECT_EQ(CountPixels(surface, surface.rect(), Sentinel), 160 * 60 - 145 * LocoItemHeight);
}

TEST_F(LocoSelectorTest, BrokenOrMissingPictureLeavesTheNameOnWhite) {
    for (int position : {2, 3}) {
        SCOPED_TRACE(position);
        const QImage surface = Drawn(position, false);
        const QRect below(LocoItemPictureOrigin(Item), QSize(140, 34));
        EXPECT_EQ(CountPixels(surface, below, White), 140 * 34);
        EXPECT_GT(CountPixels(surface, QRect(LocoItemNameOrigin(Item), QSize(100, 10)), Black), 10);
    }
    // No selection: an empty white field.
    const QImage none = Drawn(-1, false);
    EXPECT_EQ(CountPixels(none, Item, White), 145 * LocoItemHeight);
}

TEST_F(LocoSelectorTest, SelectionFieldShowsTheSelectedLocoNotItsText) {
    selector_.resize(145, selector_.sizeHint().height());
    const QRect field = selector_.SelectionFieldRect();
    EXPECT_GE(field.height(), LocoItemHeight);

    selector_.setCurrentIndex(0);
    QImage shown = selector_.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(LocoItemPictureOrigin(field)), Red);
    EXPECT_EQ(shown.pixel(LocoItemPictureOrigin(field) + QPoint(59, 29)), Blue);

    selector_.setCurrentIndex(-1);
    shown = selector_.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(
        CountPixels(shown, QRect(field.topLeft(), QSize(field.width(), LocoItemHeight)), White),
        field.width() * LocoItemHeight);
}

TEST_F(LocoSelectorTest, DroppedDownListDrawsItemsOf44Pixels) {
    selector_.resize(145, selector_.sizeHint().height());
    selector_.show();
    selector_.showPopup();
    QAbstractItemView* list = selector_.view();
    ASSERT_TRUE(list->isVisible());
    const QRect first = list->visualRect(selector_.model()->index(0, 0));
    const QRect second = list->visualRect(selector_.model()->index(1, 0));
    EXPECT_EQ(first.height(), LocoItemHeight);
    EXPECT_EQ(second.top(), first.top() + LocoItemHeight);

    const QImage shown = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(LocoItemPictureOrigin(first)), Red);
    EXPECT_EQ(shown.pixel(LocoItemPictureOrigin(second)), Yellow);
    selector_.hidePopup();
}

// A PNG picture named with its extension shows where a bitmap would.
TEST_F(LocoSelectorTest, PngPictureShowsLikeABitmap) {
    selector_.AddLoco(94, "E 94", "E94.png");
    const QImage surface = Drawn(4, false);
    const QPoint picture = LocoItemPictureOrigin(Item);
    EXPECT_EQ(surface.pixel(picture), Red);
    EXPECT_EQ(surface.pixel(picture + QPoint(40, 8)), Lime);
    EXPECT_EQ(surface.pixel(picture + QPoint(56, 30)), Blue);
    // Cut at the item's foot like any tall picture.
    EXPECT_EQ(surface.pixel(picture.x(), Item.bottom() + 1), Sentinel);
}

TEST(LocoItemText, NameWithTheAddressBesideIt) {
    EXPECT_EQ(LocoItemText({3, "BR 218 Diesellok", ""}), QStringLiteral("BR 218 Diesellok (3)"));
    EXPECT_EQ(LocoItemText({98, "Ölzug", ""}), QString::fromUtf8("Ölzug (98)"));
    EXPECT_EQ(LocoItemText({7, "", ""}), QStringLiteral("(7)"));
}

// At the smallest desk a long name is cut short with an ellipsis; the address always shows.
TEST(LocoItemText, ALongNameIsCutButTheAddressStays) {
    QImage surface(10, 10, QImage::Format_RGB32);
    QPainter painter(&surface);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(8);
    painter.setFont(font);
    const QFontMetrics metrics = painter.fontMetrics();
    const LocoItem longName{42, "Schwere Güterzuglokomotive der Baureihe 44 mit Öltender", ""};
    for (const int width : {140, 100, 60}) {
        SCOPED_TRACE(width);
        const QString text = FittedLocoItemText(longName, metrics, width);
        EXPECT_TRUE(text.endsWith(QStringLiteral("… (42)"))) << text.toStdString();
        EXPECT_LE(metrics.horizontalAdvance(text), width);
    }
    EXPECT_EQ(FittedLocoItemText(longName, metrics, 12), QStringLiteral("(42)"));
    const LocoItem shortName{3, "V 100", ""};
    EXPECT_EQ(FittedLocoItemText(shortName, metrics, 140), QStringLiteral("V 100 (3)"));
}

// The drawn name carries the address: it reaches further right than the name alone, and a name
// far too long for the item ends inside it, clear of the frame.
TEST_F(LocoSelectorTest, ItemDrawsTheAddressBesideTheNameAndFitsALongOne) {
    selector_.AddLoco(5, "Hoch", "");
    selector_.AddLoco(55, "Schwere Güterzuglokomotive der Baureihe 44 mit Öltender", "");
    const QImage withAddress = Drawn(1, false);
    // "Hoch" alone ends well inside 40 pixels; its address follows it.
    EXPECT_GT(InkFrom(withAddress, Item.left() + 30), 0);
    const QImage longName = Drawn(5, true);
    EXPECT_GT(InkFrom(longName, Item.right() - 30), 0);
    // Only the frame's column at the right edge.
    EXPECT_EQ(CountPixels(longName, QRect(Item.right() - 1, Item.top() + 1, 1, 10), Black), 0);
}

// Digits typed quickly in the open list build one address; letters find a name from the shown
// loco on; the same letter again steps to the next name with it; a pause starts afresh.
TEST(LocoTypeSearchTest, DigitsFindAnAddressAndLettersAName) {
    const std::vector<LocoItem> locos = {{3, "BR 03", ""},
                                         {12, "Hoch", ""},
                                         {18, "BR 18", ""},
                                         {42, "Kaputt", ""},
                                         {77, "Ohne Bild", ""}};
    const struct {
        const char* typed;
        int atMs;
        int current;
        int expected;
    } steps[] = {
        {"4", 0, -1, 3},     {"2", 100, 3, 3},                       // 42
        {"1", 2000, 3, 1},   {"8", 2100, 1, 2},                      // 1 -> 12 first, then 18
        {"7", 4000, 2, 4},                                           // only 77 starts with 7
        {"9", 6000, 2, -1},                                          // no address with 9: stay
        {"b", 8000, 4, 0},   {"b", 8100, 0, 2},  {"b", 8200, 2, 0},  // cycling round
        {"h", 10000, 0, 1},  {"O", 10100, 1, 1},                     // "ho" refines and keeps Hoch
        {"x", 10200, 1, -1},                                         // "hox": nothing, stay
        {"o", 12000, 1, 4},                                          // a new search: Ohne Bild
        {"k", 14000, 4, 3},  {"a", 14100, 3, 3},  // "ka" refines and keeps Kaputt
    };
    LocoTypeSearch search(400);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.typed + std::string(" at ") + std::to_string(step.atMs));
        EXPECT_EQ(search.Type(QString::fromLatin1(step.typed), step.atMs, step.current, locos),
                  step.expected);
    }
}

TEST_F(LocoSelectorTest, TypingDigitsInTheOpenListJumpsToThatAddress) {
    QSignalSpy picked(&selector_, &CLocoSelector::LocoSelected);
    selector_.resize(145, selector_.sizeHint().height());
    selector_.show();
    selector_.setFocus();
    // In the closed control a digit picks nothing: "42" would take loco 4 first.
    QTest::keyClick(&selector_, Qt::Key_4);
    EXPECT_EQ(selector_.currentIndex(), -1);
    EXPECT_EQ(picked.count(), 0);

    selector_.showPopup();
    QAbstractItemView* list = selector_.view();
    ASSERT_TRUE(list->isVisible());
    QTest::keyClicks(list, QStringLiteral("42"));
    EXPECT_EQ(list->currentIndex().row(), 2);
    EXPECT_EQ(picked.count(), 0);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toInt(), 2);
    EXPECT_TRUE(picked.at(0).at(1).toBool());

    // Letters find a name, in the open list and in the closed control.
    selector_.showPopup();
    QTest::keyClick(list, Qt::Key_H);
    EXPECT_EQ(list->currentIndex().row(), 1);
    selector_.hidePopup();
    QTest::keyClick(&selector_, Qt::Key_O);
    EXPECT_EQ(selector_.currentIndex(), 3);
    EXPECT_EQ(picked.last().at(0).toInt(), 3);
}

}  // namespace
