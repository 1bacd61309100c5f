// pcd8544_rpi - live status screen on a PCD8544 panel.
//
// Prints a banner, sets up GPIO, brings the panel up, then once a second
// reads the 1-minute load and the CPU temperature, prints the temperature,
// draws the status screen and sends it to the panel. Runs until stopped by a
// signal; ends by itself only when GPIO (or, built for the SPI link, the SPI
// channel) cannot be set up (exit status 1). SIGTERM (systemctl stop), SIGINT
// (Ctrl-C) and SIGHUP (a closed terminal) first blank the panel and put the
// controller into power-down, so a stopped program leaves no stale reading on
// the glass; the signal then ends the program as it would have.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include "PCD8544.h"
#include "gpio.h"

// The kernel's thermal zone 0, in thousandths of a degree Celsius. A test
// build points it at a file of its own.
#ifndef PCD8544_THERMAL_PATH
#define PCD8544_THERMAL_PATH "/sys/class/thermal/thermal_zone0/temp"
#endif

// The wiring, set when the program is built (CMake: PCD8544_PIN_SCLK and the
// others; see docs/hardware.md). Without those settings: wiringPi pins 0-4,
// BCM GPIO 17, 18, 27, 22 and 23 on the 40-pin header, and no backlight pin.
#ifndef PCD8544_PIN_SCLK
#define PCD8544_PIN_SCLK 0
#endif
#ifndef PCD8544_PIN_DIN
#define PCD8544_PIN_DIN 1
#endif
#ifndef PCD8544_PIN_DC
#define PCD8544_PIN_DC 2
#endif
#ifndef PCD8544_PIN_CS
#define PCD8544_PIN_CS 3
#endif
#ifndef PCD8544_PIN_RST
#define PCD8544_PIN_RST 4
#endif
#ifndef PCD8544_CONTRAST
#define PCD8544_CONTRAST 45
#endif
// An SPI build (CMake: PCD8544_LINK=spi) sends the bytes through
// /dev/spidev0.<channel>; DC and RST stay GPIO pins, the other three go
// unused.
#ifdef PCD8544_LINK_SPI
#ifndef PCD8544_SPI_CHANNEL
#define PCD8544_SPI_CHANNEL 0
#endif
#ifndef PCD8544_SPI_SPEED
#define PCD8544_SPI_SPEED 4000000
#endif
#endif

// Pins in the GPIO library's numbering and the controller's contrast (Vop,
// 0-127).
int32_t _sclk = PCD8544_PIN_SCLK;
int32_t _din = PCD8544_PIN_DIN;
int32_t _dc = PCD8544_PIN_DC;
int32_t _cs = PCD8544_PIN_CS;
int32_t _rst = PCD8544_PIN_RST;
int32_t contrast = PCD8544_CONTRAST;

namespace {

// The most a reading may deliver; the conversion never looks past what the
// last successful read delivered.
constexpr size_t kTempTextBytes = 32;

struct sysinfo sys_info;
char temp_text[kTempTextBytes];
size_t temp_len;

// Screen lines: 11 and 15 characters at most, cut by bounded formatting.
char cpu_line[12];
char temp_line[16];

void say(const char *line) {
  fputs(line, stdout);
  fputc('\n', stdout);
  fflush(stdout);
}

// Leading integer of the text, as a plain decimal conversion reads it:
// white space skipped, an optional sign, then digits. A number beyond the
// 32-bit range is held at its limit.
int32_t leading_integer(const char *text, size_t len) {
  size_t i = 0;
  while (i < len && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) i++;
  bool negative = false;
  if (i < len && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
  for (; i < len && text[i] >= '0' && text[i] <= '9'; i++) {
    value = value * 10 + (text[i] - '0');
    if (value > limit) value = limit;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

// The status screen, top to bottom: greeting (rows 1-8, exactly 14 cells),
// rule (row 10), CPU line (rows 21-28), temperature line (from row 30; a
// 15th character wraps to rows 38-45).
const char greeting[] = "Hello Vintrel!";

void draw_status_screen() {
  LCDdrawstring(0, 1, greeting);
  LCDdrawline(0, 10, 83, 10, 1);
  LCDdrawstring(0, 21, cpu_line);
  LCDdrawstring(0, 30, temp_line);
}

// The signals that stop the program. The handler only notes which one came;
// the loop acts on it at the start of the next cycle, once the current one
// and its delay are done, so the panel goes blank at most one cycle (about a
// second) after the signal.
constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr size_t kStopCount = sizeof kStopSignals / sizeof kStopSignals[0];
struct sigaction found_at_start[kStopCount];
volatile sig_atomic_t stop_signal;

void note_stop_signal(int sig) { stop_signal = sig; }

// After GPIO set-up, so that what the GPIO library set up for these signals
// is what the program hands the signal on to. A signal ignored at start
// (SIGHUP under nohup) stays ignored.
void catch_stop_signals() {
  for (size_t i = 0; i < kStopCount; i++) {
    struct sigaction &old = found_at_start[i];
    if (sigaction(kStopSignals[i], nullptr, &old) != 0) continue;
    if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) continue;
    struct sigaction act {};
    act.sa_handler = note_stop_signal;
    act.sa_flags = SA_RESTART;  // a console line being written is finished
    sigemptyset(&act.sa_mask);
    sigaction(kStopSignals[i], &act, nullptr);
  }
}

// Blank glass, controller in power-down (and the backlight off), then the
// signal once more with the disposition found at start, the default unless
// the GPIO library had one: the program ends with the signal's usual status.
[[noreturn]] void stop(int sig) {
  LCDclear();
  LCDdisplay();
  LCDpowerDown();
#ifdef PCD8544_PIN_BACKLIGHT
  LCDsetBacklight(0);
#endif
  fflush(stdout);
  for (size_t i = 0; i < kStopCount; i++) {
    if (kStopSignals[i] == sig) sigaction(sig, &found_at_start[i], nullptr);
  }
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(sig);
  // A disposition found at start that did not end the program.
  signal(sig, SIG_DFL);
  raise(sig);
  _exit(128 + sig);
}

}  // namespace

int main(void) {
  say("Raspberry Pi PCD8544 sysinfo display");
  say("========================================");

  if (wiringPiSetup() == -1) {
    say("wiringPi-Error");
    return 1;
  }
  catch_stop_signals();

#ifdef PCD8544_LINK_SPI
  // The backend has said on standard error why the channel cannot be had;
  // a missing DC or RST line ends the process in the backend.
  if (LCDsetSPISpeed(PCD8544_SPI_SPEED) != 0 ||
      LCDInitSPI(PCD8544_SPI_CHANNEL, static_cast<uint8_t>(_dc), static_cast<uint8_t>(_rst),
                 static_cast<uint8_t>(contrast)) != 0) {
    if (errno == ENOSYS) fputs("pcd8544_rpi: the GPIO backend has no SPI calls\n", stderr);
    return 1;
  }
#else
  LCDInit(static_cast<uint8_t>(_sclk), static_cast<uint8_t>(_din), static_cast<uint8_t>(_dc),
          static_cast<uint8_t>(_cs), static_cast<uint8_t>(_rst), static_cast<uint8_t>(contrast));
#endif
#ifdef PCD8544_PIN_BACKLIGHT
  // A sixth pin for the board's backlight LED, only when the build names one.
#ifdef PCD8544_BACKLIGHT_ACTIVE_LOW
  LCDsetBacklightActiveLow(1);
#endif
  LCDsetBacklightPin(PCD8544_PIN_BACKLIGHT);
  LCDsetBacklight(1);
#endif
  LCDclear();

  for (;;) {
    if (stop_signal) stop(stop_signal);
    LCDclear();

    // A failed call leaves the record as it was: the last good reading.
    if (sysinfo(&sys_info) != 0) say("sysinfo-Error");
    // The kernel's load is fixed point with 16 fraction bits; dividing by
    // 1000 gives 65 for a load of 1.00.
    const unsigned long load = static_cast<unsigned long>(sys_info.loads[0]) / 1000;
    // Bounded formatting: a longer text is cut to the buffer, end mark kept.
    if (snprintf(cpu_line, sizeof cpu_line, "CPU %lu%%", load) < 0) cpu_line[0] = '\0';

    // Non-blocking: a FIFO or a stalled device in the file's place must not
    // hold up the cycle; a regular or sysfs file reads the same either way.
    const int fd = open(PCD8544_THERMAL_PATH, O_RDONLY | O_NONBLOCK);
    if (fd < 0) say("failed to open thermal_zone0/temp");
    char reading[kTempTextBytes];
    const ssize_t got = read(fd, reading, sizeof reading);
    if (got < 0) say("failed to read temp");
    if (got > 0) {
      memcpy(temp_text, reading, static_cast<size_t>(got));
      temp_len = static_cast<size_t>(got);
    }
    const double temperature = leading_integer(temp_text, temp_len) / 1000.0;
    printf("temp: %.2f\n", temperature);
    fflush(stdout);
    if (snprintf(temp_line, sizeof temp_line, "CPUTemp:%.2f", temperature) < 0) temp_line[0] = '\0';
    close(fd);

    draw_status_screen();
    LCDdisplay();
    delay(1000);
  }
}
