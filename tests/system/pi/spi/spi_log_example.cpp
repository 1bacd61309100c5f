// spi_log_example.cpp - writes the register log that qemu would write for a
// correct run of the SPI reference (pcd8544_rpi_spi_reference's log): each
// pin write to D/C (wiringPi pin 2, GPIO 27) or RST (pin 4, GPIO 23) as a
// write to GPSET0 or GPCLR0, a pin made an output as its line cleared (the
// backend requests it low), and each transfer as GPIO 8 cleared, the
// controller's clock divider (CDIV 100: 4 MHz from its 400 MHz clock), one
// FIFO write per byte beside the controller's CS writes (mode 0), GPIO 8
// set; first, GPIO 9-11 given to the SPI block (ALT0) and GPIO 8 made an
// output. The
// checker's own test holds it, and tampered copies of it, against the
// reference.
//
//   pi_spi_log_example SPI_REF.log OUT.log
#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

int bcm_of(int pin) { return pin == 2 ? 27 : pin == 4 ? 23 : -1; }

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    fputs("usage: pi_spi_log_example SPI_REF.log OUT.log\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1]);
  std::ofstream out(argv[2]);
  if (!in || !out) {
    fputs("pi_spi_log_example: cannot read or write the logs\n", stderr);
    return 2;
  }
  auto write = [&](const char *region, unsigned offset, unsigned value) {
    out << "memory_region_ops_write cpu 0 mr 0x5555 addr 0x" << std::hex
        << (std::string(region) == "bcm2835-spi" ? 0x3f204000u : 0x3f200000u) + offset
        << " value 0x" << value << std::dec << " size 4 name '" << region << "'\n";
  };
  constexpr const char *kGpio = "bcm2835_gpio", *kSpi = "bcm2835-spi";
  write(kGpio, 0x00, 4u << 27 | 1u << 24);  // GPFSEL0: GPIO 9 ALT0, GPIO 8 output
  write(kGpio, 0x04, 4u << 3 | 4u);         // GPFSEL1: GPIO 10 and 11 ALT0
  write(kGpio, 0x1c, 1u << 8);              // chip-enable idles high
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    int a = 0, b = 0;
    words >> kind;
    if (kind == "mode" && words >> a >> b && b == 1 && bcm_of(a) >= 0) {
      write(kGpio, 0x28, 1u << bcm_of(a));
    } else if (kind == "write" && words >> a >> b && bcm_of(a) >= 0) {
      write(kGpio, b != 0 ? 0x1c : 0x28, 1u << bcm_of(a));
    } else if (kind == "spi" && words >> a) {
      write(kGpio, 0x28, 1u << 8);
      write(kSpi, 0x08, 100);   // CLK: 400 MHz / 100
      write(kSpi, 0x00, 0xb0);  // the controller's CS register: transfer active
      std::string hex;
      while (words >> hex) write(kSpi, 0x04, static_cast<unsigned>(std::stoul(hex, nullptr, 16)));
      write(kSpi, 0x00, 0x30);
      write(kGpio, 0x1c, 1u << 8);
    }
  }
  return 0;
}
