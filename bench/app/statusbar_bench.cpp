// SPDX-License-Identifier: GPL-3.0-or-later
// What one activity switch costs (the desk makes one every 50 ms), against a repaint of the
// whole bar and against one slot report. Runs offscreen; medians over repeated runs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QtTest/QTest>
#include <memory>

#include "trainstatusbar.h"

namespace {

std::unique_ptr<CTrainStatusBar> ShownBar() {
    auto bar = std::make_unique<CTrainStatusBar>();
    bar->resize(720, bar->sizeHint().height());
    bar->show();
    (void)QTest::qWaitForWindowExposed(bar.get());
    // Every slot pane holds text, as on a desk with eight locos.
    for (int slot = 1; slot <= SlotPaneCount; ++slot) bar->ShowSlotCommand(slot, 10 + slot, 0x75);
    bar->UpdateActivity(2, 5);
    bar->repaint();
    return bar;
}

void ActivitySwitch(benchmark::State& state) {
    const auto bar = ShownBar();
    const QRect pane = bar->ActivityPaneRect();
    for (auto _ : state) {
        bar->UpdateActivity(1, 0);
        bar->repaint(pane);
    }
}
BENCHMARK(ActivitySwitch)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly();

void SlotReport(benchmark::State& state) {
    const auto bar = ShownBar();
    const QRect pane = bar->SlotPaneRect(2);
    int data = 0;
    for (auto _ : state) {
        bar->ShowSlotCommand(3, 42, ++data);
        bar->repaint(pane);
    }
}
BENCHMARK(SlotReport)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly();

// What every switch would cost if it repainted all panes.
void WholeBarRepaint(benchmark::State& state) {
    const auto bar = ShownBar();
    for (auto _ : state) {
        bar->UpdateActivity(1, 0);
        bar->repaint();
    }
}
BENCHMARK(WholeBarRepaint)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
