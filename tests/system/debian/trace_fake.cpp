// trace_fake - writes what the kernel's tracefs would record of the status
// program's pin writes (gpio_value events), for checking the decoder:
//   trace_fake TRACE JOURNAL [--flip N] [--drop N] [--lost] [--cut]
// Three frames of the status screen with CPU 7% and 41.25 degrees, on a chip
// whose first GPIO is 512. --flip N inverts the level of event N, --drop N
// leaves it out, --lost adds the line the kernel writes for overwritten
// events, --cut ends the trace in the middle of the third frame.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gpio.h"
#include "status_screen.h"
#include "tracefs_events.h"

namespace {

constexpr unsigned kBase = 512;
std::vector<std::string> events;

void event(long bcm, int value) {
  char line[128];
  snprintf(
      line, sizeof line, "     pcd8544_rpi-321     [001] .....    %u.%06u: gpio_value: %u set %d\n",
      12 + static_cast<unsigned>(events.size() / 1000000),
      static_cast<unsigned>(events.size() % 1000000), kBase + static_cast<unsigned>(bcm), value);
  events.emplace_back(line);
}

long bcm_line(int pin) { return pcd8544::tracefs::kBcmLineOfPin[static_cast<size_t>(pin)]; }

}  // namespace

extern "C" {
int wiringPiSetup(void) { return 0; }
// Requesting a line as an output sets it low: one event each, as the kernel
// records it.
void pinMode(int pin, int) { event(bcm_line(pin), 0); }
void digitalWrite(int pin, int value) { event(bcm_line(pin), value ? 1 : 0); }
void delay(unsigned int) {}
}

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: trace_fake TRACE JOURNAL [--flip N] [--drop N] [--lost] [--cut]\n");
    return 2;
  }
  long flip = -1, drop = -1;
  bool lost = false, cut = false;
  for (int i = 3; i < argc; i++) {
    if (!strcmp(argv[i], "--flip") && i + 1 < argc) {
      flip = atol(argv[++i]);
    } else if (!strcmp(argv[i], "--drop") && i + 1 < argc) {
      drop = atol(argv[++i]);
    } else if (!strcmp(argv[i], "--lost")) {
      lost = true;
    } else if (!strcmp(argv[i], "--cut")) {
      cut = true;
    } else {
      fprintf(stderr, "trace_fake: unknown option %s\n", argv[i]);
      return 2;
    }
  }

  wiringPiSetup();
  system_debian::start_panel();
  size_t frame_start = 0;
  for (int frame = 0; frame < 3; frame++) {
    frame_start = events.size();
    system_debian::draw_status("CPU 7%", "CPUTemp:41.25");
  }
  if (cut) events.resize(frame_start + (events.size() - frame_start) / 2);
  if (flip >= 0 && static_cast<size_t>(flip) < events.size()) {
    std::string &line = events[static_cast<size_t>(flip)];
    line[line.size() - 2] = line[line.size() - 2] == '0' ? '1' : '0';
  }
  if (drop >= 0 && static_cast<size_t>(drop) < events.size()) events.erase(events.begin() + drop);

  FILE *trace = fopen(argv[1], "w");
  FILE *journal = fopen(argv[2], "w");
  if (trace == nullptr || journal == nullptr) {
    perror("trace_fake");
    return 1;
  }
  fprintf(trace, "# tracer: nop\n#\n# entries-in-buffer/entries-written: %zu/%zu   #P:2\n#\n",
          events.size(), events.size() + (lost ? 10 : 0));
  for (size_t i = 0; i < events.size(); i++) {
    if (lost && i == events.size() / 2) fputs("CPU:1 [LOST 10 EVENTS]\n", trace);
    fputs(events[i].c_str(), trace);
  }
  fputs("Raspberry Pi PCD8544 sysinfo display\n", journal);
  for (int frame = 0; frame < 3; frame++) fputs("temp: 41.25\n", journal);
  return fclose(trace) == 0 && fclose(journal) == 0 ? 0 : 1;
}
