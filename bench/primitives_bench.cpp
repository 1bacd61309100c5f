// primitives_bench.cpp - filled rectangles, rectangle outlines, filled
// circles and the later shapes (kCalls) against the bare walks of walks.h,
// which make the same pixel-writer calls. Each pair runs the same arguments; the "bare" time is the
// floor, and the ratio of the two is what the driver's loops cost on top of it
// (tools/perf-ratios.py prints it).
#include <benchmark/benchmark.h>

#include <string>

#include "PCD8544.h"
#include "walks.h"

namespace {

using namespace pcd8544::bench;

// Read at run time, so no call is made with a constant colour.
volatile uint8_t colour = 1;

template <auto Draw>
void rect(benchmark::State &state, RectCase c) {
  const uint8_t color = colour;
  for (auto _ : state) {
    Draw(c.x, c.y, c.w, c.h, color);
    benchmark::ClobberMemory();
  }
}

template <auto Draw>
void disc(benchmark::State &state, DiscCase c) {
  const uint8_t color = colour;
  for (auto _ : state) {
    Draw(c.x0, c.y0, c.r, color);
    benchmark::ClobberMemory();
  }
}

void call(benchmark::State &state, void (*draw)(uint8_t)) {
  const uint8_t color = colour;
  for (auto _ : state) {
    draw(color);
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char **argv) {
  for (const RectCase &c : kRects) {
    const std::string name = c.name;
    benchmark::RegisterBenchmark(("fillrect/" + name).c_str(), rect<LCDfillrect>, c);
    benchmark::RegisterBenchmark(("fillrect/" + name + "/bare").c_str(), rect<bare_fillrect>, c);
    benchmark::RegisterBenchmark(("drawrect/" + name).c_str(), rect<LCDdrawrect>, c);
    benchmark::RegisterBenchmark(("drawrect/" + name + "/bare").c_str(), rect<bare_drawrect>, c);
  }
  for (const DiscCase &c : kDiscs) {
    const std::string name = c.name;
    benchmark::RegisterBenchmark(("fillcircle/" + name).c_str(), disc<LCDfillcircle>, c);
    benchmark::RegisterBenchmark(("fillcircle/" + name + "/bare").c_str(), disc<bare_fillcircle>,
                                 c);
  }
  for (const CallCase &c : kCalls) {
    if (!c.present()) continue;
    const std::string name = std::string(c.shape) + "/" + c.arg;
    benchmark::RegisterBenchmark(name.c_str(), call, c.driver);
    benchmark::RegisterBenchmark((name + "/bare").c_str(), call, c.bare);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
