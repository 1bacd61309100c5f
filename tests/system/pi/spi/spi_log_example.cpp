// spi_log_example.cpp - writes the register log that qemu would write for a
// correct SPI run of the reference: the reference's bytes, each run of one
// D/C level as one transfer (GPIO 8 cleared before it and set after it),
// the reset pulse on RST first. The checker's own test holds it, and
// tampered copies of it, against the reference.
//
//   pi_spi_log_example REF.log OUT.log
#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gpio_recorder.h"
#include "pcd8544_emulator.h"

namespace emu = pcd8544::emu;
using pcd8544::test::GpioEvent;

int main(int argc, char **argv) {
  if (argc != 3) {
    fputs("usage: pi_spi_log_example REF.log OUT.log\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1]);
  std::vector<GpioEvent> events;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    int a = 0, b = 0;
    if (words >> kind && kind == "write" && words >> a >> b)
      events.push_back({GpioEvent::kWrite, a, b, 0});
  }
  emu::Controller panel;
  pcd8544::test::replay(events, panel);
  const std::vector<emu::ReceivedByte> bytes = panel.received();
  if (bytes.empty()) {
    fputs("pi_spi_log_example: no bytes in the reference\n", stderr);
    return 2;
  }
  std::ofstream out(argv[2]);
  auto gpio = [&](unsigned offset, unsigned bit) {
    out << "1@1.0:memory_region_ops_write cpu 0 mr 0x1 addr 0x" << std::hex << offset << " value 0x"
        << (1u << bit) << std::dec << " size 4 name 'bcm2835_gpio'\n";
  };
  auto fifo = [&](unsigned value) {
    out << "1@1.0:memory_region_ops_write cpu 0 mr 0x2 addr 0x4 value 0x" << std::hex << value
        << std::dec << " size 4 name 'bcm2835-spi'\n";
  };
  out << "1@1.0:memory_region_ops_write cpu 0 mr 0x3 addr 0x8 value 0x1 size 4 name 'pl011'\n";
  gpio(0x1c, 8);   // chip-enable idles high
  gpio(0x28, 27);  // D/C and RST requested low
  gpio(0x28, 23);
  gpio(0x1c, 23);  // the end of the reset pulse
  bool dc = false;
  for (size_t i = 0; i < bytes.size(); i++) {
    if (i == 0 || bytes[i].data != bytes[i - 1].data) {
      if (i > 0) gpio(0x1c, 8);
      if (bytes[i].data != dc || i == 0) gpio(bytes[i].data ? 0x1c : 0x28, 27);
      dc = bytes[i].data;
      gpio(0x28, 8);
    }
    out << "1@1.0:memory_region_ops_write cpu 0 mr 0x2 addr 0x0 value 0xb0 size 4 name "
           "'bcm2835-spi'\n";
    fifo(bytes[i].value);
  }
  gpio(0x1c, 8);
  return 0;
}
