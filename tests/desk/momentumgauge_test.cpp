// SPDX-License-Identifier: GPL-3.0-or-later
#include "momentumgauge.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "speeddisplay.h"
#include "throttleslot.h"

namespace {

using Trend = MomentumStepper::Trend;
namespace Gauge = MomentumGauge;

// A display's field painted black, with the gauge over it.
QImage Paint(DriveState actual, DriveState target, Trend trend) {
    QImage image(CSpeedDisplay::Width, CSpeedDisplay::Height, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    PaintMomentumGauge(painter, actual, target, trend);
    return image;
}

QColor Centre(const QImage& image, int step) {
    return image.pixelColor(Gauge::Segment(step).center());
}
QColor Corner(const QImage& image, int step) {
    return image.pixelColor(Gauge::Segment(step).topLeft());
}

}  // namespace

// The segments sit inside the field's free right edge: clear of the number's shadow (x 96) and
// of the etched line, one per step from the bottom up.
TEST(MomentumGauge, SegmentsFitTheFreeEdgeOfTheDisplay) {
    for (int step = 1; step <= 14; ++step) {
        const QRect segment = Gauge::Segment(step);
        EXPECT_GT(segment.left(), CSpeedDisplay::NumberRight + CSpeedDisplay::ShadowCopies);
        EXPECT_LT(segment.right(), CSpeedDisplay::Width - 1);
        EXPECT_GT(segment.top(), 1);
        EXPECT_LT(segment.bottom(), CSpeedDisplay::Height - 1);
        if (step > 1) {
            EXPECT_LT(segment.bottom(), Gauge::Segment(step - 1).top());
        }
    }
}

TEST(MomentumGauge, ASteadyLocoShowsNothing) {
    const QImage image = Paint({5, 1}, {5, 1}, Trend::Steady);
    QImage black(image.size(), image.format());
    black.fill(Qt::black);
    EXPECT_EQ(image, black);
}

// Speeding up from 3 to 6: three green segments, three outlined; above them nothing.
TEST(MomentumGauge, SpeedingUpFillsTheReachedStepsGreenAndOutlinesTheRest) {
    const QImage image = Paint({3, 1}, {6, 1}, Trend::Accelerating);
    for (int s = 1; s <= 3; ++s) EXPECT_EQ(Centre(image, s), Gauge::Accelerating()) << s;
    for (int s = 4; s <= 6; ++s) {
        EXPECT_EQ(Centre(image, s), QColor(Qt::black)) << s;
        EXPECT_EQ(Corner(image, s), Gauge::Accelerating()) << s;
    }
    EXPECT_EQ(Corner(image, 7), QColor(Qt::black));
}

// Braking from 9 to 4: the kept steps grey, the ones still to shed orange.
TEST(MomentumGauge, BrakingShowsTheKeptStepsGreyAndTheShedStepsOrange) {
    const QImage image = Paint({9, 0}, {4, 0}, Trend::Braking);
    for (int s = 1; s <= 4; ++s) EXPECT_EQ(Centre(image, s), Gauge::Kept()) << s;
    for (int s = 5; s <= 9; ++s) EXPECT_EQ(Centre(image, s), Gauge::Braking()) << s;
    EXPECT_EQ(Corner(image, 10), QColor(Qt::black));
}

// A turn at speed: every step is shed, and the coming direction's arrow stands as an outline
// where its solid arrow will be (up for forward, down for reverse).
TEST(MomentumGauge, ATurnShowsTheComingArrowAsAnOutline) {
    const QImage toReverse = Paint({6, 1}, {6, 0}, Trend::Braking);
    for (int s = 1; s <= 6; ++s) EXPECT_EQ(Centre(toReverse, s), Gauge::Braking()) << s;
    EXPECT_EQ(toReverse.pixelColor(24, 94), Gauge::Braking());    // top row of the down arrow
    EXPECT_EQ(toReverse.pixelColor(56, 100), QColor(Qt::black));  // hollow inside
    EXPECT_EQ(toReverse.pixelColor(56, 25), QColor(Qt::black));   // nothing where up stands

    const QImage toForward = Paint({2, 0}, {3, 1}, Trend::Braking);
    EXPECT_EQ(toForward.pixelColor(26, 29), Gauge::Braking());  // base row of the up arrow
    EXPECT_EQ(toForward.pixelColor(56, 25), QColor(Qt::black));
}
