// shapes_bench.cpp - cost of drawing into the frame buffer: a fan of lines
// across the whole panel, and large discs (on the panel, and one whose spans
// mostly run off it, since every off-panel pixel still goes through the
// pixel writer).
#include <benchmark/benchmark.h>

#include "PCD8544.h"

namespace {

// 84 + 48 lines from the bottom-left corner to every pixel of the top and
// right edges: 8 730 pixel writes.
void BM_LineFan(benchmark::State &state) {
  for (auto _ : state) {
    for (uint8_t x = 0; x < LCDWIDTH; x++) LCDdrawline(0, LCDHEIGHT - 1, x, 0, 1);
    for (uint8_t y = 0; y < LCDHEIGHT; y++) LCDdrawline(0, LCDHEIGHT - 1, LCDWIDTH - 1, y, 1);
    benchmark::DoNotOptimize(pcd8544_buffer);
  }
}
BENCHMARK(BM_LineFan);

void BM_FillCircle(benchmark::State &state) {
  const auto r = static_cast<uint8_t>(state.range(0));
  for (auto _ : state) {
    LCDfillcircle(41, 23, r, 1);
    benchmark::DoNotOptimize(pcd8544_buffer);
  }
}
BENCHMARK(BM_FillCircle)->Arg(23)->Arg(60)->Arg(127);

void BM_DrawCircle(benchmark::State &state) {
  for (auto _ : state) {
    LCDdrawcircle(41, 23, 23, 1);
    benchmark::DoNotOptimize(pcd8544_buffer);
  }
}
BENCHMARK(BM_DrawCircle);

}  // namespace

BENCHMARK_MAIN();
