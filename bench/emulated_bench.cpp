// The emulated panel's cost per refresh cycle: time, heap allocations and
// bytes, and how far the peak memory grew, with the view and each capture
// on and off. The status screen is drawn once through the driver; each
// iteration then ends a frame as delay() does (the view goes to
// /dev/null). BM_StatusCycle adds the driver's transfer, busy-waits
// included. Pictures go to a folder of the run's own, removed at the end.
//   build/default/bench/bench_emulated
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "PCD8544.h"
#include "emulated_panel.h"
#include "gpio.h"
#include "heap_count.h"
#include "temp_folder.h"

using pcd8544::emu::EmulatedPanel;
using pcd8544::emu::EmulatedSettings;
using pcd8544::emu::ViewSetting;

namespace {

EmulatedPanel *current = nullptr;
std::string folder;

long max_rss_kb() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void draw_status_screen() {
  LCDclear();
  LCDdrawstring(0, 1, "Hello Vintrel!");
  LCDdrawline(0, 10, 83, 10, 1);
  LCDdrawstring(0, 21, "CPU 65%");
  LCDdrawstring(0, 30, "CPUTemp:48.31");
}

enum Capture { kNone = 0, kView = 1, kPng = 2, kSheet = 4, kGif = 8 };

void run(benchmark::State &state, int captures, bool transfer) {
  EmulatedSettings s;
  s.view = captures & kView ? ViewSetting::kAlways : ViewSetting::kNever;
  if (captures & kPng) s.png = folder + "/frame.png";
  if (captures & kSheet) s.sheet = pcd8544::emu::SheetSetting{folder + "/sheet.png", 4};
  if (captures & kGif) s.gif = folder + "/run.gif";
  s.sleep = false;
  // The plain view goes to /dev/null while this runs.
  const int saved = dup(STDERR_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDERR_FILENO);
  {
    EmulatedPanel panel(s);
    current = &panel;
    LCDInit(0, 1, 2, 3, 4, 45);
    draw_status_screen();
    LCDdisplay();
    for (int i = 0; i < 10; i++) panel.end_frame(1000);  // warm-up
    const long rss_before = max_rss_kb();
    heap_count::start();
    for (auto _ : state) {
      if (transfer) {
        draw_status_screen();
        LCDdisplay();
      }
      panel.end_frame(1000);
    }
    heap_count::stop();
    const double cycles = double(state.iterations());
    state.counters["allocs_per_cycle"] =
        benchmark::Counter(double(heap_count::allocations()) / cycles);
    state.counters["bytes_per_cycle"] = benchmark::Counter(double(heap_count::bytes()) / cycles);
    state.counters["rss_growth_kB"] = benchmark::Counter(double(max_rss_kb() - rss_before));
    current = nullptr;
  }
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(null);
}

void BM_FrameEnd(benchmark::State &state) { run(state, static_cast<int>(state.range(0)), false); }
BENCHMARK(BM_FrameEnd)
    ->ArgName("captures")
    ->Arg(kNone)
    ->Arg(kView)
    ->Arg(kPng)
    ->Arg(kSheet)
    ->Arg(kGif)
    ->Arg(kView | kPng | kSheet | kGif)
    ->Unit(benchmark::kMicrosecond);

void BM_StatusCycle(benchmark::State &state) { run(state, static_cast<int>(state.range(0)), true); }
BENCHMARK(BM_StatusCycle)
    ->ArgName("captures")
    ->Arg(kNone)
    ->Arg(kView | kPng)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The GPIO calls, on the panel under measurement.
extern "C" {
int wiringPiSetup(void) { return 0; }
void pinMode(int pin, int mode) {
  if (current) current->pin_mode(pin, mode);
}
void digitalWrite(int pin, int value) {
  if (current) current->write(pin, value);
}
void delay(unsigned int) {}
}

int main(int argc, char **argv) try {
  const pcd8544::test::TempFolder temp;
  folder = temp.path().string();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
} catch (const std::exception &e) {  // no folder of its own for the pictures
  std::fprintf(stderr, "emulated_bench: %s\n", e.what());
  return 1;
}
