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

#include "locoitemgeometry.h"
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

        selector_.SetImagesFolder(images_.toStdString());
        selector_.AddLoco(3, "BR 03", "lok1");
        selector_.AddLoco(18, "Hoch", "Hoch");
        selector_.AddLoco(42, "Kaputt", "Kaputt");
        selector_.AddLoco(77, "Ohne Bild", "");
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

}  // namespace
