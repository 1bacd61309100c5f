// The gpiod backend's SPI calls against a stand-in spidev: the device files
// are plain files in a scratch folder, and open() and ioctl() on them are
// wrapped at link time (-Wl,--wrap), so the test sees every request the
// backend makes and can fail any of them the way the kernel does.
#include <errno.h>
#include <fcntl.h>
#include <linux/spi/spidev.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PCD8544.h"
#include "gpiod_fake.h"
#include "pcd8544_gpiod.h"
#include "temp_folder.h"

extern "C" {
int wiringPiSPISetup(int channel, int speed);
int wiringPiSPIDataRW(int channel, unsigned char *data, int len);
}

namespace {

// The stand-in driver: what was asked of it, and what it is to refuse.
struct Spidev {
  std::string dev_dir;                        // where opens of /dev/spidev* go, if set
  std::map<std::string, int> open_errors;     // device path -> errno
  std::map<unsigned long, int> ioctl_errors;  // request -> errno
  std::map<int, std::string> open_files;      // fd -> device name
  std::vector<std::string> calls;             // "spidev0.0 mode 0"
};
Spidev spidev;

std::string hex(const unsigned char *data, size_t len) {
  std::string out;
  char byte[4];
  for (size_t i = 0; i < len; i++) {
    snprintf(byte, sizeof byte, i == 0 ? "%02x" : " %02x", data[i]);
    out += byte;
  }
  return out;
}

// The bytes the panel's side of the wire gives back: the panel has no data
// out, so a real bus reads what the pull gives; any pattern shows whether the
// buffer was overwritten.
unsigned char miso(unsigned char sent) { return static_cast<unsigned char>(sent ^ 0xff); }

bool is_device(const char *path) { return strstr(path, "/spidev0.") != nullptr; }

}  // namespace

extern "C" {
int __real_open(const char *path, int flags, ...);
int __real_ioctl(int fd, unsigned long request, ...);

int __wrap_open(const char *path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & O_CREAT) != 0 ? va_arg(args, mode_t) : 0;
  va_end(args);
  if (!is_device(path)) return __real_open(path, flags, mode);
  const std::string system_path = path;
  if (!spidev.dev_dir.empty() && system_path.rfind("/dev/", 0) == 0)
    return __wrap_open((spidev.dev_dir + system_path.substr(4)).c_str(), flags, mode);
  const auto refused = spidev.open_errors.find(path);
  if (refused != spidev.open_errors.end()) {
    errno = refused->second;
    return -1;
  }
  const int fd = __real_open(path, flags, mode);
  if (fd >= 0) spidev.open_files[fd] = std::filesystem::path(path).filename();
  return fd;
}
// open() of a 32-bit build with 64-bit file offsets.
int __wrap_open64(const char *path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & O_CREAT) != 0 ? va_arg(args, mode_t) : 0;
  va_end(args);
  return __wrap_open(path, flags, mode);
}

int __wrap_ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void *arg = va_arg(args, void *);
  va_end(args);
  const auto file = spidev.open_files.find(fd);
  if (file == spidev.open_files.end()) return __real_ioctl(fd, request, arg);
  const auto refused = spidev.ioctl_errors.find(request);
  if (refused != spidev.ioctl_errors.end()) {
    errno = refused->second;
    return -1;
  }
  const std::string &name = file->second;
  if (request == SPI_IOC_WR_MODE) {
    spidev.calls.push_back(name + " mode " + std::to_string(*static_cast<uint8_t *>(arg)));
  } else if (request == SPI_IOC_WR_BITS_PER_WORD) {
    spidev.calls.push_back(name + " bits " + std::to_string(*static_cast<uint8_t *>(arg)));
  } else if (request == SPI_IOC_WR_MAX_SPEED_HZ) {
    spidev.calls.push_back(name + " speed " + std::to_string(*static_cast<uint32_t *>(arg)));
  } else if (request == SPI_IOC_MESSAGE(1)) {
    auto *transfer = static_cast<spi_ioc_transfer *>(arg);
    // spidev's ABI carries the buffers' addresses as 64-bit integers.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    const auto *tx = reinterpret_cast<const unsigned char *>(transfer->tx_buf);
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    auto *rx = reinterpret_cast<unsigned char *>(transfer->rx_buf);
    spidev.calls.push_back(name + " transfer " + std::to_string(transfer->speed_hz) + " Hz " +
                           std::to_string(transfer->bits_per_word) +
                           " bits: " + hex(tx, transfer->len));
    // Full duplex: each byte read back arrives as its byte goes out.
    for (uint32_t i = 0; i < transfer->len; i++) rx[i] = miso(tx[i]);
    return static_cast<int>(transfer->len);
  } else {
    spidev.calls.push_back(name + " request " + std::to_string(request));
  }
  return 0;
}
}  // extern "C"

namespace {

using pcd8544::test::TempFolder;

std::string read_all(FILE *file) {
  std::string text;
  rewind(file);
  char chunk[512];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  return text;
}

// Standard error of what runs inside.
template <typename Run>
std::string stderr_of(Run run) {
  fflush(stderr);
  FILE *err = tmpfile();
  const int saved = dup(2);
  dup2(fileno(err), 2);
  run();
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string text = read_all(err);
  fclose(err);
  return text;
}

// A scratch /dev with both channels' device files.
class GpiodSpiTest : public ::testing::Test {
 protected:
  void SetUp() override { fresh_dev(); }

  void TearDown() override {
    pcd8544_gpiod_release();
    EXPECT_TRUE(spidev_closed());
  }

  // The backend and the fake start afresh, on a scratch /dev of their own
  // (the one before it removed).
  void fresh_dev() {
    pcd8544_gpiod_release();
    spidev = Spidev{};
    dev_folder_.emplace();
    dev_ = dev_folder_->path().string();
    for (const char *name : {"spidev0.0", "spidev0.1"})
      close(creat((dev_ + "/" + name).c_str(), 0600));
  }

  int setup(int channel, int speed) {
    return pcd8544_gpiod_spi_setup(dev_.c_str(), channel, speed);
  }

  // Every device file the backend opened is closed again.
  static bool spidev_closed() {
    for (const auto &[fd, name] : spidev.open_files)
      if (fcntl(fd, F_GETFD) != -1) return false;
    return true;
  }

  std::optional<TempFolder> dev_folder_;
  std::string dev_;
};

TEST_F(GpiodSpiTest, SetsModeBitsAndSpeedOnceThenSendsEachRunAsOneTransfer) {
  const int fd0 = setup(0, 4000000);
  ASSERT_GE(fd0, 0);
  const int fd1 = setup(1, 1000000);
  ASSERT_GE(fd1, 0);
  EXPECT_NE(fd0, fd1);
  EXPECT_NE(fcntl(fd0, F_GETFD) & FD_CLOEXEC, 0);

  unsigned char commands[] = {0x21, 0xbf, 0x14, 0x20, 0x0c};
  unsigned char data[84];
  for (size_t i = 0; i < sizeof data; i++) data[i] = static_cast<unsigned char>(i);
  const std::string sent_data = hex(data, sizeof data);
  EXPECT_EQ(wiringPiSPIDataRW(0, commands, sizeof commands), 5);
  EXPECT_EQ(wiringPiSPIDataRW(1, data, sizeof data), 84);
  EXPECT_EQ(wiringPiSPIDataRW(0, data, 0), 0);  // nothing to send: no transfer

  const std::vector<std::string> expected = {
      "spidev0.0 mode 0",
      "spidev0.0 bits 8",
      "spidev0.0 speed 4000000",
      "spidev0.1 mode 0",
      "spidev0.1 bits 8",
      "spidev0.1 speed 1000000",
      "spidev0.0 transfer 4000000 Hz 8 bits: 21 bf 14 20 0c",
      "spidev0.1 transfer 1000000 Hz 8 bits: " + sent_data,
  };
  EXPECT_EQ(spidev.calls, expected);
  // Full duplex, as wiringPi's call: the buffer now holds what came back.
  EXPECT_EQ(hex(commands, sizeof commands), "de 40 eb df f3");
  EXPECT_EQ(data[0], 0xff);
  EXPECT_EQ(data[83], 0xff ^ 83);
}

TEST_F(GpiodSpiTest, OpeningAChannelAgainStartsAfreshAtTheNewSpeed) {
  const int first = setup(0, 4000000);
  ASSERT_GE(first, 0);
  ASSERT_GE(setup(0, 2000000), 0);
  // The first file is closed (its number may have been reused by the second).
  int open_files = 0;
  for (const auto &[fd, name] : spidev.open_files) open_files += fcntl(fd, F_GETFD) != -1;
  EXPECT_EQ(open_files, 1);
  unsigned char byte = 0x40;
  EXPECT_EQ(wiringPiSPIDataRW(0, &byte, 1), 1);
  EXPECT_EQ(spidev.calls.back(), "spidev0.0 transfer 2000000 Hz 8 bits: 40");
  EXPECT_EQ(std::count(spidev.calls.begin(), spidev.calls.end(), "spidev0.0 mode 0"), 2);
}

// Each failure of the set-up: -1, errno as it was, one line that says what to
// do, no device left open.
TEST_F(GpiodSpiTest, SaysInOneLineWhyAChannelCannotBeOpened) {
  struct Case {
    const char *name;
    int channel, speed;
    std::string refused_open;  // device file to refuse ("" none, "-" remove it)
    int open_error;
    unsigned long refused_request;
    int error;
    std::string message;  // after "pcd8544 gpiod: "; DEV is the scratch /dev
  };
  const Case cases[] = {
      {"SPI not enabled: no device file", 0, 4000000, "-", 0, 0, ENOENT,
       "no DEV/spidev0.0: SPI must be enabled (Raspberry Pi OS: dtparam=spi=on in config.txt, "
       "then reboot)"},
      {"not in the spi group", 1, 4000000, "spidev0.1", EACCES, 0, EACCES,
       "cannot open DEV/spidev0.1: Permission denied: add the user to the spi group (sudo "
       "usermod -aG spi $USER, then log in again)"},
      {"some other open failure", 0, 4000000, "spidev0.0", EIO, 0, EIO,
       "cannot open DEV/spidev0.0: Input/output error"},
      {"the driver refuses the speed", 0, 4000000, "", 0, SPI_IOC_WR_MAX_SPEED_HZ, EINVAL,
       "cannot set DEV/spidev0.0 to SPI mode 0, 8 bits a word, 4000000 Hz: Invalid argument"},
      {"the driver refuses the mode", 1, 500000, "", 0, SPI_IOC_WR_MODE, EINVAL,
       "cannot set DEV/spidev0.1 to SPI mode 0, 8 bits a word, 500000 Hz: Invalid argument"},
      {"no such channel", 2, 4000000, "", 0, 0, EINVAL,
       "SPI channel 2 does not exist: use 0 (CE0) or 1 (CE1)"},
      {"a negative channel", -1, 4000000, "", 0, 0, EINVAL,
       "SPI channel -1 does not exist: use 0 (CE0) or 1 (CE1)"},
      {"no speed", 0, 0, "", 0, 0, EINVAL, "SPI speed 0 Hz: use a speed above 0"},
  };
  // Each case on a scratch /dev of its own: the fixture's for the first.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != cases) {
      TearDown();
      fresh_dev();
    }
    if (c.refused_open == "-")
      std::filesystem::remove(dev_ + "/spidev0." + std::to_string(c.channel));
    else if (!c.refused_open.empty())
      spidev.open_errors[dev_ + "/" + c.refused_open] = c.open_error;
    if (c.refused_request != 0) spidev.ioctl_errors[c.refused_request] = c.error;

    int result = 0, error = 0;
    const std::string err = stderr_of([&] {
      result = setup(c.channel, c.speed);
      error = errno;
    });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(error, c.error);
    std::string message = c.message;
    const size_t at = message.find("DEV");
    if (at != std::string::npos) message.replace(at, 3, dev_);
    EXPECT_EQ(err, "pcd8544 gpiod: " + message + "\n");
    EXPECT_TRUE(spidev_closed());
    unsigned char byte = 0;
    EXPECT_EQ(wiringPiSPIDataRW(c.channel < 0 ? 0 : c.channel % 2, &byte, 1), -1);
  }
}

TEST_F(GpiodSpiTest, RefusesTransfersOnAChannelNotOpenAndReportsAFailedOneOnce) {
  unsigned char bytes[] = {1, 2, 3};
  std::string err = stderr_of([&] {
    errno = 0;
    EXPECT_EQ(wiringPiSPIDataRW(0, bytes, 3), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(wiringPiSPIDataRW(5, bytes, 3), -1);
    EXPECT_EQ(errno, EBADF);
  });
  EXPECT_EQ(err, "");  // the set-up has said why already

  ASSERT_GE(setup(0, 4000000), 0);
  EXPECT_EQ(wiringPiSPIDataRW(0, bytes, -1), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(wiringPiSPIDataRW(0, nullptr, 3), -1);
  EXPECT_EQ(errno, EINVAL);

  spidev.ioctl_errors[SPI_IOC_MESSAGE(1)] = EMSGSIZE;
  err = stderr_of([&] {
    EXPECT_EQ(wiringPiSPIDataRW(0, bytes, 3), -1);
    EXPECT_EQ(errno, EMSGSIZE);
    EXPECT_EQ(wiringPiSPIDataRW(0, bytes, 3), -1);
  });
  EXPECT_EQ(err, "pcd8544 gpiod: SPI transfer of 3 bytes on " + dev_ +
                     "/spidev0.0 failed: Message too long\n");
  EXPECT_EQ(hex(bytes, 3), "01 02 03");  // nothing came back

  // Release closes the channel; transfers are refused until it is set up again.
  pcd8544_gpiod_release();
  EXPECT_TRUE(spidev_closed());
  EXPECT_EQ(wiringPiSPIDataRW(0, bytes, 3), -1);
}

// The driver's SPI link over this backend: D/C (wiringPi pin 2, line 27) set
// on the header's chip before each run, each run one transfer, a frame three.
TEST_F(GpiodSpiTest, CarriesTheDriversSpiLinkToSpidevAndTheHeadersLines) {
  namespace fake = pcd8544::test::gpiod_fake;
  fake::reset({{"gpiochip0", "pinctrl-bcm2835", 54}});
  close(creat((dev_ + "/gpiochip0").c_str(), 0600));
  ASSERT_EQ(pcd8544_gpiod_setup(dev_.c_str()), 0);
  spidev.dev_dir = dev_;  // wiringPiSPISetup() opens /dev/spidev0.0: the scratch one
  ASSERT_EQ(LCDsetSPISpeed(2000000), 0);
  ASSERT_EQ(LCDInitSPI(0, 2, 4, 45), 0);
  const size_t setup_calls = spidev.calls.size();
  LCDclear();
  pcd8544_buffer[0] = 0x81;
  LCDdisplay();

  std::vector<std::string> transfers;
  for (const std::string &call : spidev.calls)
    if (call.find(" transfer ") != std::string::npos)
      transfers.push_back(call.substr(0, call.find(':')) + " " +
                          std::to_string((call.size() - call.find(':') - 1) / 3) + " bytes");
  const std::vector<std::string> expected = {
      "spidev0.0 transfer 2000000 Hz 8 bits 5 bytes",    // the set-up's commands
      "spidev0.0 transfer 2000000 Hz 8 bits 2 bytes",    // Set Y 0, Set X 0
      "spidev0.0 transfer 2000000 Hz 8 bits 504 bytes",  // the frame
      "spidev0.0 transfer 2000000 Hz 8 bits 1 bytes",    // Set Y 0
  };
  EXPECT_EQ(transfers, expected);
  EXPECT_EQ(spidev.calls[setup_calls + 1].substr(spidev.calls[setup_calls + 1].find(':') + 2, 8),
            "81 00 00");
  // The lines: D/C and RST requested low, the reset pulse, then D/C for each
  // run: command (set-up), command, data, command.
  std::vector<std::string> lines;
  for (const std::string &call : fake::calls())
    if (call.find(" 27 ") != std::string::npos || call.find(" 23 ") != std::string::npos)
      lines.push_back(call);
  const std::vector<std::string> expected_lines = {
      "request gpiochip0 27 output 0 pcd8544_rpi",
      "request gpiochip0 23 output 0 pcd8544_rpi",
      "set gpiochip0 23 0",
      "set gpiochip0 23 1",
      "set gpiochip0 27 0",
      "set gpiochip0 27 0",
      "set gpiochip0 27 1",
      "set gpiochip0 27 0",
  };
  EXPECT_EQ(lines, expected_lines);
}

TEST_F(GpiodSpiTest, WiringPiSetupCallLooksInTheSystemsDev) {
  // No test may touch the machine's own SPI device; a missing one is safe to
  // look for, and what the message names is /dev.
  if (std::filesystem::exists("/dev/spidev0.1")) GTEST_SKIP() << "this machine has /dev/spidev0.1";
  const std::string err = stderr_of([] { EXPECT_EQ(wiringPiSPISetup(1, 4000000), -1); });
  EXPECT_EQ(err.rfind("pcd8544 gpiod: no /dev/spidev0.1: SPI must be enabled", 0), 0u) << err;
}

}  // namespace
