// SPDX-License-Identifier: GPL-3.0-or-later
// One speed display as the desk paints it after each packet: the field, lamp, arrow and the
// number with its five shadow copies on the shared 106 x 120 surface, then the copy to the
// window's backing image.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "speeddisplay.h"
#include "throttleslot.h"

namespace {

void PaintDisplay(benchmark::State& state, int direction, int kmh, bool copy) {
    const CSpeedDisplay display;
    QImage surface(CSpeedDisplay::Width, CSpeedDisplay::Height, QImage::Format_RGB32);
    QImage window(640, 480, QImage::Format_RGB32);
    window.fill(Qt::lightGray);
    ThrottleSlot slot;
    slot.Address = 3;
    slot.Direction = direction;
    for (auto _ : state) {
        {
            QPainter painter(&surface);
            display.Paint(painter, slot, kmh, QColor(255, 255, 0), QColor(127, 127, 127));
        }
        if (copy) {
            QPainter target(&window);
            target.drawImage(QPoint(162, 70), surface);
        }
        benchmark::DoNotOptimize(surface.constBits());
    }
}

void BM_PaintForwardThreeDigits(benchmark::State& state) { PaintDisplay(state, 1, 128, false); }
void BM_PaintReverseOneDigit(benchmark::State& state) { PaintDisplay(state, 0, 0, false); }
void BM_PaintAndCopyToWindow(benchmark::State& state) { PaintDisplay(state, 1, 128, true); }

void BM_PaintEmptySlot(benchmark::State& state) {
    const CSpeedDisplay display;
    QImage surface(CSpeedDisplay::Width, CSpeedDisplay::Height, QImage::Format_RGB32);
    const ThrottleSlot slot;
    for (auto _ : state) {
        QPainter painter(&surface);
        display.Paint(painter, slot, 0, Qt::red, Qt::gray);
        benchmark::DoNotOptimize(surface.constBits());
    }
}

BENCHMARK(BM_PaintForwardThreeDigits);
BENCHMARK(BM_PaintReverseOneDigit);
BENCHMARK(BM_PaintAndCopyToWindow);
BENCHMARK(BM_PaintEmptySlot);

}  // namespace

int main(int argc, char** argv) {
    // Fonts need a GUI application; the offscreen platform needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
