// SPDX-License-Identifier: GPL-3.0-or-later
// One poll of the analog input card against the simulated card: wall and processor time on the
// real tick (its waits sleep), and the cost of the logic alone on a clock whose waits take no
// time. Run by hand: build/bench-cardpoll.
#include <benchmark/benchmark.h>

#include "iocardinput.h"
#include "manualtickclock.h"
#include "simulatediocard.h"
#include "steadytickclock.h"

namespace {

template <typename Clock>
void CardPoll(benchmark::State& state) {
    Clock clock;
    CIoCardInput card(clock);
    SimulatedIoCard simulated(card);
    card.UsePorts(&simulated);
    card.LoadSettings();
    for (int k = 0; k < 8; ++k) simulated.SetRawValue(k, static_cast<uint8_t>(k * 30));
    for (auto _ : state) benchmark::DoNotOptimize(card.Poll());
}

void CardPollRealTick(benchmark::State& state) { CardPoll<SteadyTickClock>(state); }
void CardPollLogicOnly(benchmark::State& state) { CardPoll<ManualTickClock>(state); }

}  // namespace

BENCHMARK(CardPollRealTick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CardPollLogicOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
