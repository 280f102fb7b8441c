// SPDX-License-Identifier: GPL-3.0-or-later
#include "speeddisplay.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <functional>
#include <string>

#include "deskcolors.h"
#include "throttleslot.h"

namespace {

const QColor Face(200, 30, 40);
const QColor Shadow(20, 90, 160);

QImage Paint(const ThrottleSlot& slot, int kmh, QColor face = Face, QColor shadow = Shadow) {
    static const CSpeedDisplay display;
    // Start from white so that a pixel the display leaves alone would show.
    QImage image(CSpeedDisplay::Width, CSpeedDisplay::Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    display.Paint(painter, slot, kmh, face, shadow);
    return image;
}

ThrottleSlot Occupied(int direction, int headlight) {
    ThrottleSlot slot;
    slot.Address = 3;
    slot.Direction = direction;
    slot.Headlight = headlight;
    return slot;
}

QColor At(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

// Lists every pixel of the area whose colour differs from what `expected` says.
std::string Differences(const QImage& image, QRect area,
                        const std::function<QColor(int, int)>& expected) {
    std::string out;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (At(image, x, y) != expected(x, y) && ++count <= 10) {
                out += "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
            }
        }
    }
    return count == 0 ? std::string() : std::to_string(count) + " wrong: " + out;
}

// The pixels of the number: right of the lamp, between the two arrows.
const QRect NumberArea(20, 36, 85, 58);

struct Ink {
    int left = 1000;
    int right = -1;
    int bottom = -1;
};

Ink InkOf(const QImage& image, QColor color) {
    Ink ink;
    for (int y = NumberArea.top(); y <= NumberArea.bottom(); ++y) {
        for (int x = NumberArea.left(); x <= NumberArea.right(); ++x) {
            if (At(image, x, y) != color) continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

}  // namespace

TEST(SpeedDisplay, AnEmptySlotIsABlackFieldInsideTheOuterLineOfAnEtchedEdge) {
    const QImage image = Paint(ThrottleSlot{}, 99);
    const auto expected = [](int x, int y) {
        if (x == 105 || y == 119) return DeskColors::EdgeHighlight();
        if (x == 0 || y == 0) return DeskColors::EdgeShadow();
        return QColor(Qt::black);
    };
    EXPECT_EQ(Differences(image, image.rect(), expected), "");
}

TEST(SpeedDisplay, ForwardIsATriangleUpWithItsShadowUnderTheBaseAndNoOtherArrow) {
    const QImage image = Paint(Occupied(1, 1), 0);
    const auto expected = [](int x, int y) {
        if (y >= 29 && y <= 33 && x >= y - 3 && x < y + 57) return Shadow;
        const int d = y - 14;
        if (y >= 14 && y <= 28 && x >= 56 - 2 * d && x < 56 + 2 * d) return Face;
        return QColor(Qt::black);
    };
    EXPECT_EQ(Differences(image, QRect(20, 1, 85, 35), expected), "");
    // The base row, before its shadow covered it, ran from 26 to 85.
    EXPECT_EQ(At(image, 26, 29), Shadow);
    EXPECT_EQ(At(image, 85, 29), Shadow);
    EXPECT_EQ(Differences(image, QRect(20, 86, 85, 33), [](int, int) { return QColor(Qt::black); }),
              "");
}

TEST(SpeedDisplay, ReverseIsATriangleDownWithItsShadowAlongTheRightEdge) {
    const QImage image = Paint(Occupied(0, 1), 0);
    // Face rows first, then each row's shadow steps, exactly in drawing order.
    QImage expectedImage(CSpeedDisplay::Width, CSpeedDisplay::Height, QImage::Format_RGB32);
    expectedImage.fill(Qt::black);
    for (int k = 0; k <= 15; ++k) {
        const int y = 94 + k;
        const int right = 88 - 2 * k;
        for (int x = 24 + 2 * k; x < right; ++x) expectedImage.setPixelColor(x, y, Face);
        for (int j = 1; j <= 4; ++j) {
            for (int x = right - 1; x < right - 1 + j; ++x) {
                expectedImage.setPixelColor(x, y + j - 1, Shadow);
            }
        }
    }
    EXPECT_EQ(Differences(image, QRect(20, 86, 85, 33),
                          [&](int x, int y) { return expectedImage.pixelColor(x, y); }),
              "");
    // The top row: 64 pixels wide, its last one taken by the shadow; the bottom row 4 wide.
    EXPECT_EQ(At(image, 24, 94), Face);
    EXPECT_EQ(At(image, 86, 94), Face);
    EXPECT_EQ(At(image, 87, 94), Shadow);
    EXPECT_EQ(At(image, 54, 109), Face);
    EXPECT_EQ(At(image, 56, 109), Face);
    EXPECT_EQ(At(image, 57, 109), Shadow);
    EXPECT_EQ(Differences(image, QRect(20, 1, 85, 35), [](int, int) { return QColor(Qt::black); }),
              "");
}

TEST(SpeedDisplay, TheLampShowsTheHeadlightAtFourEight) {
    for (const int headlight : {1, 0}) {
        SCOPED_TRACE(headlight);
        const QImage lamp(headlight == 1 ? ":/bitmaps/103.bmp" : ":/bitmaps/104.bmp");
        ASSERT_EQ(lamp.size(), QSize(16, 16));
        const QImage image = Paint(Occupied(1, headlight), 0);
        EXPECT_EQ(Differences(image, QRect(4, 8, 16, 16),
                              [&](int x, int y) { return lamp.pixelColor(x - 4, y - 8); }),
                  "");
    }
    // The two pictures differ, so the test above tells on and off apart.
    EXPECT_NE(QImage(":/bitmaps/103.bmp"), QImage(":/bitmaps/104.bmp"));
}

TEST(SpeedDisplay, NumbersOfOneTwoAndThreeDigitsEndAtTheSameRightEdge) {
    const Ink one = InkOf(Paint(Occupied(1, 1), 7), Face);
    const Ink two = InkOf(Paint(Occupied(1, 1), 47), Face);
    const Ink three = InkOf(Paint(Occupied(1, 1), 147), Face);
    ASSERT_GE(one.right, 0);
    EXPECT_EQ(two.right, one.right);
    EXPECT_EQ(three.right, one.right);
    // The text's right edge is 92; a digit's ink stops a little short of it.
    EXPECT_LT(one.right, CSpeedDisplay::NumberRight);
    EXPECT_GE(one.right, CSpeedDisplay::NumberRight - 8);
    EXPECT_LT(two.left, one.left);
    EXPECT_LT(three.left, two.left);
    // The number stands below its cell top of 36 and ends well above the reverse arrow.
    EXPECT_LT(one.bottom, 94);
}

TEST(SpeedDisplay, TheNumbersShadowShowsToTheLowerRightOfTheFace) {
    const QImage image = Paint(Occupied(1, 1), 88);
    const Ink face = InkOf(image, Face);
    const Ink shadow = InkOf(image, Shadow);
    EXPECT_EQ(shadow.right, face.right + 4);
    EXPECT_EQ(shadow.bottom, face.bottom + 4);
    // Every face pixel's copy four down and four right is shadow unless face covers it.
    int checked = 0;
    for (int y = NumberArea.top(); y <= NumberArea.bottom(); ++y) {
        for (int x = NumberArea.left(); x <= NumberArea.right(); ++x) {
            if (At(image, x, y) != Face) continue;
            const QColor below = At(image, x + 4, y + 4);
            EXPECT_TRUE(below == Shadow || below == Face) << x << "," << y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);
}

TEST(SpeedDisplay, UsesOnlyTheGivenColoursOnBlack) {
    // Crisp rendering: no blended pixels, so a colour test can compare exactly.
    const QImage image = Paint(Occupied(0, 1), 123);
    for (int y = NumberArea.top(); y <= NumberArea.bottom(); ++y) {
        for (int x = NumberArea.left(); x <= NumberArea.right(); ++x) {
            const QColor c = At(image, x, y);
            ASSERT_TRUE(c == Face || c == Shadow || c == QColor(Qt::black)) << x << "," << y;
        }
    }
}
