// What a refresh of the status screen costs when only its readings change:
// LCDdisplayChanged() against LCDdisplay(), over both links. Each iteration
// draws the screen with the next of a fixed series of readings (the CPU
// figure and the temperature both change every time), then sends it.
// Counters per refresh: bytes on the wire (a bit-banged byte is 27 pin
// writes) and their share of the link's own full frame (517 bytes
// bit-banged, 507 over SPI), pin writes, and for SPI the transfers.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "PCD8544.h"

extern uint64_t bench_pin_writes;
extern uint64_t bench_spi_transfers, bench_spi_bytes;

namespace {

constexpr double kPinWritesPerBitBangedByte = 27;

// The status program's screen (app/pcd8544_rpi.cpp) with reading n.
void draw_status_screen(unsigned n) {
  char cpu[12], temp[16];
  std::snprintf(cpu, sizeof cpu, "CPU %ld%%", static_cast<long>((n * 37) % 250));
  std::snprintf(temp, sizeof temp, "CPUTemp:%.2f", 40.0 + ((n * 173) % 2000) / 100.0);
  LCDclear();
  LCDdrawstring(0, 1, "Hello Vintrel!");
  LCDdrawline(0, 10, 83, 10, 1);
  LCDdrawstring(0, 21, cpu);
  LCDdrawstring(0, 30, temp);
}

template <bool Spi, bool Partial>
void BM_StatusRefresh(benchmark::State &state) {
  if (Spi) {
    LCDInitSPI(0, 2, 4, 45);
  } else {
    LCDInit(0, 1, 2, 3, 4, 45);
  }
  unsigned n = 0;
  draw_status_screen(n++);
  const uint64_t frame_writes = bench_pin_writes, frame_spi_bytes = bench_spi_bytes;
  LCDdisplay();
  const double frame_bytes =
      Spi ? double(bench_spi_bytes - frame_spi_bytes)
          : double(bench_pin_writes - frame_writes) / kPinWritesPerBitBangedByte;
  const uint64_t writes = bench_pin_writes, transfers = bench_spi_transfers,
                 spi_bytes = bench_spi_bytes;
  for (auto _ : state) {
    draw_status_screen(n++);
    if (Partial) {
      LCDdisplayChanged();
    } else {
      LCDdisplay();
    }
  }
  const double refreshes = double(state.iterations());
  const double pin_writes = double(bench_pin_writes - writes) / refreshes;
  const double bytes = Spi ? double(bench_spi_bytes - spi_bytes) / refreshes
                           : pin_writes / kPinWritesPerBitBangedByte;
  state.counters["bytes"] = bytes;
  state.counters["of_full_frame"] = bytes / frame_bytes;
  state.counters["pin_writes"] = pin_writes;
  if (Spi) state.counters["transfers"] = double(bench_spi_transfers - transfers) / refreshes;
}
BENCHMARK(BM_StatusRefresh<false, false>)
    ->Name("BitBanged/LCDdisplay")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusRefresh<false, true>)
    ->Name("BitBanged/LCDdisplayChanged")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusRefresh<true, false>)->Name("Spi/LCDdisplay")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatusRefresh<true, true>)
    ->Name("Spi/LCDdisplayChanged")
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
