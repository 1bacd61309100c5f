// gpiod.cpp - the four GPIO calls over the kernel's GPIO character device.
//
// The Raspberry Pi's 40-pin header is one GPIO chip of the kernel, but which
// /dev/gpiochipN it is depends on the board and the kernel release (on the
// Pi 5 it moved from gpiochip4 to gpiochip0), so wiringPiSetup() looks for
// it by label. Pins arrive in wiringPi's numbering and are mapped to the
// chip's line offsets, which are the BCM GPIO numbers on every board with the
// 40-pin header, the Pi 5's RP1 included.
//
// One source for libgpiod 1.6 (Debian 12, Raspberry Pi OS 12) and libgpiod 2
// (Debian 13 on): the build sets PCD8544_LIBGPIOD_API to the major version of
// the API that pkg-config found.
//
// wiringPi's SPI calls go to the kernel's spidev driver: /dev/spidev0.0 and
// /dev/spidev0.1 are the SPI0 controller with chip-enable CE0 or CE1, which
// the controller (or the kernel, through cs-gpios) drives low for each
// transfer.
//
// Every failure is one line on standard error; standard output belongs to
// the program.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <gpiod.h>
#include <linux/spi/spidev.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gpio.h"
#include "pcd8544_gpiod.h"

#ifndef PCD8544_LIBGPIOD_API
#error "PCD8544_LIBGPIOD_API must be 1 (libgpiod 1.x) or 2 (libgpiod 2.x)"
#endif

namespace {

// The name the kernel shows as the lines' user (gpioinfo, debugfs).
constexpr const char *kConsumer = "pcd8544_rpi";

// Labels of the chip that carries the 40-pin header: the SoC's own GPIO
// block on the Pi 1-3 and Zero (BCM2835/6/7) and on the Pi 4 (BCM2711), the
// RP1 south bridge on the Pi 5.
constexpr std::array<const char *, 3> kHeaderChipLabels = {"pinctrl-bcm2835", "pinctrl-bcm2711",
                                                           "pinctrl-rp1"};
constexpr const char *kHeaderChipLabelList = "pinctrl-bcm2835, pinctrl-bcm2711 or pinctrl-rp1";

// wiringPi's pin numbers on the 40-pin header (Pi 1 A+/B+ and later, every
// Zero, Pi 2-5). 17-20 were the P5 header of the Pi 1 B rev 2 (BCM 28-31)
// and have no line here.
struct HeaderPin {
  int bcm;     // BCM GPIO, the line offset on the header's chip; -1: none
  int header;  // physical pin of the 40-pin header
};
constexpr std::array<HeaderPin, 32> kWiringPiPins = {{
    {17, 11},  // 0
    {18, 12},  // 1
    {27, 13},  // 2
    {22, 15},  // 3
    {23, 16},  // 4
    {24, 18},  // 5
    {25, 22},  // 6
    {4, 7},    // 7  GPCLK0
    {2, 3},    // 8  SDA1
    {3, 5},    // 9  SCL1
    {8, 24},   // 10 SPI0 CE0
    {7, 26},   // 11 SPI0 CE1
    {10, 19},  // 12 SPI0 MOSI
    {9, 21},   // 13 SPI0 MISO
    {11, 23},  // 14 SPI0 SCLK
    {14, 8},   // 15 UART TXD
    {15, 10},  // 16 UART RXD
    {-1, 0},   // 17 (P5 header)
    {-1, 0},   // 18 (P5 header)
    {-1, 0},   // 19 (P5 header)
    {-1, 0},   // 20 (P5 header)
    {5, 29},   // 21
    {6, 31},   // 22
    {13, 33},  // 23
    {19, 35},  // 24
    {26, 37},  // 25
    {12, 32},  // 26
    {16, 36},  // 27
    {20, 38},  // 28
    {21, 40},  // 29
    {0, 27},   // 30 ID_SD (HAT EEPROM)
    {1, 28},   // 31 ID_SC (HAT EEPROM)
}};

// ---- libgpiod ---------------------------------------------------------------
// The few calls the backend makes, once per API version.

struct ChipInfo {
  std::string label;
  unsigned lines = 0;
};

#if PCD8544_LIBGPIOD_API >= 2

// Version 2 requests lines through a request object, one per pinMode here.
using LineHandle = gpiod_line_request *;

bool read_chip_info(gpiod_chip *chip, ChipInfo *info) {
  gpiod_chip_info *raw = gpiod_chip_get_info(chip);
  if (raw == nullptr) return false;
  info->label = gpiod_chip_info_get_label(raw);
  info->lines = static_cast<unsigned>(gpiod_chip_info_get_num_lines(raw));
  gpiod_chip_info_free(raw);
  return true;
}

template <auto Free>
struct Freer {
  template <typename T>
  void operator()(T *p) const {
    Free(p);
  }
};

LineHandle request_line(gpiod_chip *chip, unsigned offset, bool output) {
  std::unique_ptr<gpiod_line_settings, Freer<gpiod_line_settings_free>> settings(
      gpiod_line_settings_new());
  std::unique_ptr<gpiod_line_config, Freer<gpiod_line_config_free>> line_config(
      gpiod_line_config_new());
  std::unique_ptr<gpiod_request_config, Freer<gpiod_request_config_free>> request_config(
      gpiod_request_config_new());
  if (!settings || !line_config || !request_config) return nullptr;
  if (gpiod_line_settings_set_direction(
          settings.get(), output ? GPIOD_LINE_DIRECTION_OUTPUT : GPIOD_LINE_DIRECTION_INPUT) != 0)
    return nullptr;
  if (output &&
      gpiod_line_settings_set_output_value(settings.get(), GPIOD_LINE_VALUE_INACTIVE) != 0)
    return nullptr;
  if (gpiod_line_config_add_line_settings(line_config.get(), &offset, 1, settings.get()) != 0)
    return nullptr;
  gpiod_request_config_set_consumer(request_config.get(), kConsumer);
  return gpiod_chip_request_lines(chip, request_config.get(), line_config.get());
}

bool set_line(LineHandle line, unsigned offset, int level) {
  return gpiod_line_request_set_value(
             line, offset, level ? GPIOD_LINE_VALUE_ACTIVE : GPIOD_LINE_VALUE_INACTIVE) == 0;
}

void release_line(LineHandle line) { gpiod_line_request_release(line); }

#else

// Version 1 hands out line objects owned by the chip and requests them one
// by one.
using LineHandle = gpiod_line *;

bool read_chip_info(gpiod_chip *chip, ChipInfo *info) {
  info->label = gpiod_chip_label(chip);
  info->lines = gpiod_chip_num_lines(chip);
  return true;
}

LineHandle request_line(gpiod_chip *chip, unsigned offset, bool output) {
  gpiod_line *line = gpiod_chip_get_line(chip, offset);
  if (line == nullptr) return nullptr;
  const int result = output ? gpiod_line_request_output(line, kConsumer, 0)
                            : gpiod_line_request_input(line, kConsumer);
  return result == 0 ? line : nullptr;
}

bool set_line(LineHandle line, unsigned, int level) {
  return gpiod_line_set_value(line, level ? 1 : 0) == 0;
}

void release_line(LineHandle line) { gpiod_line_release(line); }

#endif

// ---- Backend state ----------------------------------------------------------

enum class PinState : unsigned char { kUnused, kOutput, kInput };

struct Pin {
  PinState state = PinState::kUnused;
  LineHandle line = nullptr;
  bool reported = false;  // a message about this pin has been given
};

// An SPI channel that wiringPiSPISetup() opened.
struct SpiChannel {
  int fd = -1;
  uint32_t speed = 0;     // Hz, for every transfer
  std::string path;       // "/dev/spidev0.0"
  bool reported = false;  // a failed transfer has been reported
};

// SPI0's two chip-enables, CE0 and CE1.
constexpr int kSpiChannels = 2;

struct Backend {
  gpiod_chip *chip = nullptr;
  std::string chip_name;  // "gpiochip0"
  unsigned chip_lines = 0;
  std::array<Pin, kWiringPiPins.size()> pins{};
  bool reported_not_set_up = false;
  std::array<SpiChannel, kSpiChannels> spi{};
};

Backend backend;

void report(const std::string &text) {
  const std::string line = "pcd8544 gpiod: " + text + "\n";
  fputs(line.c_str(), stderr);
}

// A pin the program asked for and cannot have: the panel cannot work without
// it, and a program that ran on driving nothing would look healthy to a
// service manager. Say why and end the process as a failed set-up does.
[[noreturn]] void give_up(const std::string &why) {
  report(why);
  exit(1);
}

std::string join(const std::vector<std::string> &parts, const char *separator) {
  std::string out;
  for (const std::string &part : parts) {
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

bool is_header_label(const std::string &label) {
  return std::any_of(kHeaderChipLabels.begin(), kHeaderChipLabels.end(),
                     [&](const char *wanted) { return label == wanted; });
}

// "gpiochip" followed by decimal digits only: the kernel's character devices
// (not "gpiochip0-foo" links or the like).
bool chip_number(const char *name, unsigned long *number) {
  static constexpr char kPrefix[] = "gpiochip";
  if (strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return false;
  const char *digits = name + sizeof kPrefix - 1;
  if (*digits == '\0') return false;
  for (const char *c = digits; *c != '\0'; c++)
    if (*c < '0' || *c > '9') return false;
  *number = strtoul(digits, nullptr, 10);
  return true;
}

std::string describe_pin(int pin) {
  const HeaderPin &where = kWiringPiPins[static_cast<size_t>(pin)];
  return "wiringPi pin " + std::to_string(pin) + " (BCM GPIO " + std::to_string(where.bcm) +
         ", header pin " + std::to_string(where.header) + ")";
}

// The pin's slot, or nullptr for a pin number without a line on the header.
Pin *mapped_pin(int pin) {
  if (pin < 0 || static_cast<size_t>(pin) >= kWiringPiPins.size()) return nullptr;
  if (kWiringPiPins[static_cast<size_t>(pin)].bcm < 0) return nullptr;
  return &backend.pins[static_cast<size_t>(pin)];
}

bool not_set_up() {
  if (backend.chip != nullptr) return false;
  if (!backend.reported_not_set_up) {
    backend.reported_not_set_up = true;
    report("GPIO call before a successful wiringPiSetup(): pinMode and digitalWrite are ignored");
  }
  return true;
}

void close_spi(SpiChannel *channel) {
  if (channel->fd >= 0) close(channel->fd);
  *channel = SpiChannel{};
}

// Mode 0 (clock idles low, data taken on the rising edge), 8-bit words, most
// significant bit first (spidev's default, which SPI_IOC_WR_MODE's mode 0
// keeps), and the speed, once for the open file.
bool configure_spi(int fd, uint32_t speed) {
  const uint8_t mode = SPI_MODE_0;
  const uint8_t bits = 8;
  return ioctl(fd, SPI_IOC_WR_MODE, &mode) == 0 &&
         ioctl(fd, SPI_IOC_WR_BITS_PER_WORD, &bits) == 0 &&
         ioctl(fd, SPI_IOC_WR_MAX_SPEED_HZ, &speed) == 0;
}

}  // namespace

extern "C" {

int pcd8544_gpiod_spi_setup(const char *dev_dir, int channel, int speed) {
  if (channel < 0 || channel >= kSpiChannels) {
    report("SPI channel " + std::to_string(channel) + " does not exist: use 0 (CE0) or 1 (CE1)");
    errno = EINVAL;
    return -1;
  }
  if (speed <= 0) {
    report("SPI speed " + std::to_string(speed) + " Hz: use a speed above 0");
    errno = EINVAL;
    return -1;
  }
  SpiChannel &slot = backend.spi[static_cast<size_t>(channel)];
  close_spi(&slot);  // a second set-up starts afresh, at its own speed

  const std::string path = std::string(dev_dir) + "/spidev0." + std::to_string(channel);
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT)
      report("no " + path +
             ": SPI must be enabled (Raspberry Pi OS: dtparam=spi=on in config.txt, then reboot)");
    else if (error == EACCES || error == EPERM)
      report("cannot open " + path + ": " + strerror(error) +
             ": add the user to the spi group (sudo usermod -aG spi $USER, then log in again)");
    else
      report("cannot open " + path + ": " + strerror(error));
    errno = error;
    return -1;
  }
  const uint32_t hz = static_cast<uint32_t>(speed);
  if (!configure_spi(fd, hz)) {
    const int error = errno;
    report("cannot set " + path + " to SPI mode 0, 8 bits a word, " + std::to_string(hz) +
           " Hz: " + strerror(error));
    close(fd);
    errno = error;
    return -1;
  }
  slot.fd = fd;
  slot.speed = hz;
  slot.path = path;
  return fd;
}

int wiringPiSPISetup(int channel, int speed) {
  return pcd8544_gpiod_spi_setup("/dev", channel, speed);
}

int wiringPiSPIDataRW(int channel, unsigned char *data, int len) {
  if (channel < 0 || channel >= kSpiChannels || backend.spi[static_cast<size_t>(channel)].fd < 0) {
    errno = EBADF;
    return -1;
  }
  if (len < 0 || (len > 0 && data == nullptr)) {
    errno = EINVAL;
    return -1;
  }
  if (len == 0) return 0;
  SpiChannel &slot = backend.spi[static_cast<size_t>(channel)];
  // One full-duplex transfer, chip-enable low throughout: the bytes read
  // back take the place of those sent.
  spi_ioc_transfer transfer{};
  transfer.tx_buf = reinterpret_cast<uintptr_t>(data);
  transfer.rx_buf = reinterpret_cast<uintptr_t>(data);
  transfer.len = static_cast<uint32_t>(len);
  transfer.speed_hz = slot.speed;
  transfer.bits_per_word = 8;
  if (ioctl(slot.fd, SPI_IOC_MESSAGE(1), &transfer) >= 0) return len;
  const int error = errno;
  if (!slot.reported) {
    slot.reported = true;
    report("SPI transfer of " + std::to_string(len) + " bytes on " + slot.path +
           " failed: " + strerror(error));
  }
  errno = error;
  return -1;
}

int pcd8544_gpiod_setup(const char *dev_dir) {
  if (backend.chip != nullptr) return 0;

  const std::string wanted =
      std::string("GPIO chip of the 40-pin header (labelled ") + kHeaderChipLabelList + ")";
  DIR *dir = opendir(dev_dir);
  if (dir == nullptr) {
    const int error = errno;
    report("cannot look for the " + wanted + ": cannot list " + dev_dir + ": " + strerror(error));
    errno = error;
    return -1;
  }
  std::vector<std::pair<unsigned long, std::string>> devices;
  errno = 0;
  while (const dirent *entry = readdir(dir)) {
    unsigned long number;
    if (chip_number(entry->d_name, &number)) devices.emplace_back(number, entry->d_name);
  }
  const int listing_error = errno;
  closedir(dir);
  if (listing_error != 0) {
    report("cannot look for the " + wanted + ": cannot list " + dev_dir + ": " +
           strerror(listing_error));
    errno = listing_error;
    return -1;
  }
  std::sort(devices.begin(), devices.end());

  std::vector<std::string> other_chips, failures, denied;
  for (const auto &[number, name] : devices) {
    const std::string path = std::string(dev_dir) + "/" + name;
    gpiod_chip *chip = gpiod_chip_open(path.c_str());
    if (chip == nullptr) {
      const int error = errno;
      if (error == EACCES || error == EPERM)
        denied.push_back(name);
      else
        failures.push_back(name + ": " + strerror(error));
      continue;
    }
    ChipInfo info;
    if (!read_chip_info(chip, &info)) {
      const int error = errno;
      failures.push_back(name + ": " + strerror(error));
      gpiod_chip_close(chip);
      continue;
    }
    if (is_header_label(info.label)) {
      backend.chip = chip;
      backend.chip_name = name;
      backend.chip_lines = info.lines;
      return 0;
    }
    other_chips.push_back(name + " \"" + info.label + "\"");
    gpiod_chip_close(chip);
  }

  std::vector<std::string> reasons;
  if (devices.empty()) reasons.push_back("no gpiochip device there");
  if (!other_chips.empty()) reasons.push_back("no such chip, only " + join(other_chips, ", "));
  reasons.insert(reasons.end(), failures.begin(), failures.end());
  if (!denied.empty())
    reasons.push_back("permission denied on " + join(denied, ", ") +
                      ": add the user to the gpio group (sudo usermod -aG gpio $USER, then log in "
                      "again)");
  report("no " + wanted + " in " + dev_dir + ": " + join(reasons, "; "));
  errno = denied.empty() ? ENODEV : EACCES;
  return -1;
}

void pcd8544_gpiod_release(void) {
  for (Pin &pin : backend.pins)
    if (pin.line != nullptr) release_line(pin.line);
  if (backend.chip != nullptr) gpiod_chip_close(backend.chip);
  for (SpiChannel &channel : backend.spi) close_spi(&channel);
  backend = Backend{};
}

int wiringPiSetup(void) { return pcd8544_gpiod_setup("/dev"); }

void pinMode(int pin, int mode) {
  if (not_set_up()) return;
  Pin *slot = mapped_pin(pin);
  if (slot == nullptr)
    give_up("wiringPi pin " + std::to_string(pin) + " has no line on the 40-pin header");
  if (mode != GPIO_OUTPUT && mode != GPIO_INPUT) {
    if (!slot->reported) {
      slot->reported = true;
      report(describe_pin(pin) + ": pin mode " + std::to_string(mode) +
             " is not supported (0 input, 1 output); the pin is left as it is");
    }
    return;
  }
  const bool output = mode == GPIO_OUTPUT;
  const PinState wanted = output ? PinState::kOutput : PinState::kInput;
  if (slot->state == wanted) return;
  if (slot->line != nullptr) release_line(slot->line);
  slot->line = nullptr;

  const unsigned offset = static_cast<unsigned>(kWiringPiPins[static_cast<size_t>(pin)].bcm);
  std::string why;
  if (offset >= backend.chip_lines) {
    why = "the chip has only " + std::to_string(backend.chip_lines) + " lines";
  } else {
    // An output starts low; the driver drives every line before its level
    // matters to the controller.
    slot->line = request_line(backend.chip, offset, output);
    if (slot->line != nullptr) {
      slot->state = wanted;
      return;
    }
    const int error = errno;
    why = strerror(error);
    if (error == EBUSY) why += " (another program or a kernel driver such as SPI or I2C holds it)";
  }
  give_up("cannot make " + describe_pin(pin) + (output ? " an output" : " an input") + " on " +
          backend.chip_name + " line " + std::to_string(offset) + ": " + why);
}

void digitalWrite(int pin, int value) {
  if (not_set_up()) return;
  Pin *slot = mapped_pin(pin);
  if (slot == nullptr) return;  // no line: its pinMode would have ended the process
  if (slot->state == PinState::kOutput) {
    const unsigned offset = static_cast<unsigned>(kWiringPiPins[static_cast<size_t>(pin)].bcm);
    if (set_line(slot->line, offset, value != GPIO_LOW) || slot->reported) return;
    const int error = errno;
    slot->reported = true;
    report("cannot set " + describe_pin(pin) + ": " + strerror(error));
    return;
  }
  if (!slot->reported) {
    slot->reported = true;
    report("digitalWrite on " + describe_pin(pin) +
           " before pinMode made it an output: its writes are ignored");
  }
}

void delay(unsigned int howLong) {
  timespec left{static_cast<time_t>(howLong / 1000), static_cast<long>(howLong % 1000) * 1000000L};
  // A signal cuts the sleep short; nanosleep leaves the rest in left.
  while (nanosleep(&left, &left) == -1 && errno == EINTR) {
  }
}

}  // extern "C"
