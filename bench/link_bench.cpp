// Cost of one frame transfer and of the status program's drawing, on this
// processor. The busy-waits dominate a transfer: their length in time is
// whatever 1,654,400 counter decrements take here.
#include <benchmark/benchmark.h>

#include "PCD8544.h"

extern uint64_t bench_pin_writes;

namespace {

void BM_Display(benchmark::State &state) {
  LCDInit(0, 1, 2, 3, 4, 45);
  const uint64_t before = bench_pin_writes;
  for (auto _ : state) LCDdisplay();
  state.counters["pin_writes_per_frame"] =
      benchmark::Counter(double(bench_pin_writes - before) / double(state.iterations()));
  state.counters["frames_per_s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Display)->Unit(benchmark::kMillisecond);

void BM_Init(benchmark::State &state) {
  for (auto _ : state) LCDInit(0, 1, 2, 3, 4, 45);
}
BENCHMARK(BM_Init)->Unit(benchmark::kMillisecond);

void BM_StatusScreenDrawing(benchmark::State &state) {
  for (auto _ : state) {
    LCDclear();
    LCDdrawstring(0, 1, "Hello Vintrel!");
    LCDdrawline(0, 10, 83, 10, 1);
    LCDdrawstring(0, 21, "CPU 65%");
    LCDdrawstring(0, 30, "CPUTemp:48.31");
    benchmark::DoNotOptimize(pcd8544_buffer);
  }
}
BENCHMARK(BM_StatusScreenDrawing);

void BM_SetPixel(benchmark::State &state) {
  uint8_t x = 0, y = 0;
  for (auto _ : state) {
    LCDsetPixel(x, y, 1);
    x = uint8_t((x + 7) % 84);
    y = uint8_t((y + 5) % 48);
  }
  benchmark::DoNotOptimize(pcd8544_buffer);
}
BENCHMARK(BM_SetPixel);

}  // namespace

BENCHMARK_MAIN();
