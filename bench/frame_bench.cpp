// frame_bench.cpp - one frame transfer, built several times over with code
// of different sizes linked ahead of the driver (pad.cpp). The frame's time
// is its busy-waits; with the wait loop placed as the driver places it, it
// must not move with the padding (tools/perf-ratios.py compares the builds).
#include <benchmark/benchmark.h>

#include "PCD8544.h"

namespace {

void BM_Frame(benchmark::State &state) {
  LCDInit(0, 1, 2, 3, 4, 45);
  for (auto _ : state) LCDdisplay();
  state.counters["frames_per_s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
