// program_fake.cpp - the link-time neighbours of the status program in its
// test build. The program's own code is unchanged; around it:
//
//   - the four GPIO calls feed a controller model wired as the program wires
//     the panel, and delay() ends a cycle: it writes what the panel shows to
//     the trace, applies the next scripted reading, and exits after the last;
//   - sysinfo() (wrapped with -Wl,--wrap=sysinfo) returns scripted loads;
//   - the driver calls and open/read/close that the program makes are
//     wrapped to log their order;
//   - allocations made while the program's own code runs are counted.
//
// The script (PCD8544_TEST_SCRIPT) has one directive per line:
//   setup N                    what wiringPiSetup() returns (default 0)
//   cycle LOAD THERMAL         one reading per cycle, in order. LOAD is the
//                              raw 1-minute figure or "fail"; THERMAL is
//                              "missing", "unreadable" (a directory: the open
//                              succeeds and the read fails), "fifo" (a named
//                              pipe nobody writes to), or text:BYTES with \n,
//                              \t, \\ and \xHH escapes.
//   signal NAME                at the end of the cycle above, the process
//                              sends itself SIGNAME (TERM, INT or HUP) and
//                              goes on past the last cycle. Like a GPIO
//                              library with a handler of its own, the fake
//                              then catches the signal when the program
//                              raises it again, writes what the panel shows
//                              to the trace and lets the signal end the run.
// The thermal file is the program's build-time path, relative to the
// working directory the test gives the process.
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "PCD8544.h"
#include "heap_count.h"
#include "pcd8544_emulator.h"

#ifndef PCD8544_THERMAL_PATH
#error "the test build sets the thermal file's path"
#endif

extern "C" {
int __real_sysinfo(struct sysinfo *info);
int __real_open(const char *path, int flags, ...);
ssize_t __real_read(int fd, void *buf, size_t count);
int __real_close(int fd);
void __real_LCDInit(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t);
void __real_LCDclear(void);
void __real_LCDdisplay(void);
void __real_LCDdrawstring(uint8_t, uint8_t, const char *);
void __real_LCDdrawline(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t);
}

namespace {

struct Reading {
  std::optional<unsigned long> load;  // none: sysinfo fails
  enum { kMissing, kUnreadable, kFifo, kText } thermal = kMissing;
  std::string text;
  int signal = 0;  // sent at the end of the cycle
};

struct Script {
  int setup_result = 0;
  std::vector<Reading> cycles;
};

// Guards the allocation counter: only the program's own code is counted,
// never this fake or the controller model behind it.
using FakeScope = heap_count::Pause;

FILE *trace = nullptr;
Script script;
size_t cycle = 0;
long writes_this_cycle = 0;
int loop_clears = 0;

pcd8544::emu::Controller &panel() {
  static pcd8544::emu::Controller p;
  return p;
}

[[noreturn]] void die(const std::string &why) {
  fprintf(stderr, "program_fake: %s\n", why.c_str());
  _exit(99);
}

std::string unescape(const std::string &s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    if (c == 'n')
      out += '\n';
    else if (c == 't')
      out += '\t';
    else if (c == 'x' && i + 2 < s.size() + 1) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else
      out += c;
  }
  return out;
}

Script load_script() {
  Script s;
  const char *path = getenv("PCD8544_TEST_SCRIPT");
  if (!path) die("PCD8544_TEST_SCRIPT is not set");
  std::ifstream in(path);
  if (!in) die(std::string("cannot read ") + path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("setup ", 0) == 0) {
      s.setup_result = std::stoi(line.substr(6));
    } else if (line.rfind("cycle ", 0) == 0) {
      const size_t a = 6, b = line.find(' ', a);
      if (b == std::string::npos) die("bad cycle line: " + line);
      Reading r;
      const std::string load = line.substr(a, b - a), thermal = line.substr(b + 1);
      if (load != "fail") r.load = std::stoul(load);
      if (thermal == "missing")
        r.thermal = Reading::kMissing;
      else if (thermal == "unreadable")
        r.thermal = Reading::kUnreadable;
      else if (thermal == "fifo")
        r.thermal = Reading::kFifo;
      else if (thermal.rfind("text:", 0) == 0) {
        r.thermal = Reading::kText;
        r.text = unescape(thermal.substr(5));
      } else
        die("bad thermal: " + thermal);
      s.cycles.push_back(r);
    } else if (line.rfind("signal ", 0) == 0) {
      const std::string name = line.substr(7);
      const int sig = name == "TERM"  ? SIGTERM
                      : name == "INT" ? SIGINT
                      : name == "HUP" ? SIGHUP
                                      : 0;
      if (!sig || s.cycles.empty()) die("bad signal line: " + line);
      s.cycles.back().signal = sig;
    } else {
      die("bad script line: " + line);
    }
  }
  return s;
}

void note(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void note(const char *fmt, ...) {
  if (!trace) return;
  va_list ap;
  va_start(ap, fmt);
  vfprintf(trace, fmt, ap);
  va_end(ap);
  fputc('\n', trace);
  fflush(trace);
}

// Puts the thermal file in the state the reading asks for.
void apply(const Reading &r) {
  const char *path = PCD8544_THERMAL_PATH;
  unlink(path);
  rmdir(path);
  if (r.thermal == Reading::kUnreadable) {
    if (mkdir(path, 0755) != 0) die("mkdir failed");
  } else if (r.thermal == Reading::kFifo) {
    if (mkfifo(path, 0644) != 0) die("mkfifo failed");
  } else if (r.thermal == Reading::kText) {
    FILE *f = fopen(path, "wb");
    if (!f || fwrite(r.text.data(), 1, r.text.size(), f) != r.text.size() || fclose(f) != 0) {
      die("cannot write the thermal file");
    }
  }
}

// The picture on the glass, as "| " lines.
void note_picture() {
  const std::string picture = pcd8544::emu::render_ascii(panel());
  size_t from = 0;
  while (from < picture.size()) {
    const size_t nl = picture.find('\n', from);
    note("| %s", picture.substr(from, nl - from).c_str());
    from = nl + 1;
  }
}

// Runs when the program raises a stop signal again (synchronously, from its
// own code): the panel as the program leaves it.
void on_stop_signal(int sig) {
  note("power-down %d", panel().powered_down() ? 1 : 0);
  note("faults %zu", panel().faults().size());
  note_picture();
  note("stopped by signal %d", sig);
  fclose(trace);
  trace = nullptr;
  signal(sig, SIG_DFL);
  raise(sig);
}

const Reading *current() { return cycle < script.cycles.size() ? &script.cycles[cycle] : nullptr; }

void start() {
  if (trace) return;
  const char *path = getenv("PCD8544_TEST_TRACE");
  if (!path) die("PCD8544_TEST_TRACE is not set");
  trace = fopen(path, "w");
  if (!trace) die("cannot write the trace");
  script = load_script();
  if (script.cycles.empty()) die("the script has no cycle");
  apply(script.cycles[0]);
}

}  // namespace

extern "C" {

// ---- GPIO --------------------------------------------------------------

int wiringPiSetup(void) {
  FakeScope scope;
  start();
  note("call wiringPiSetup");
  for (const Reading &r : script.cycles) {
    if (r.signal) signal(r.signal, on_stop_signal);
  }
  return script.setup_result;
}

void pinMode(int pin, int mode) {
  FakeScope scope;
  note("mode %d %d", pin, mode);
}

void digitalWrite(int pin, int value) {
  FakeScope scope;
  writes_this_cycle++;
  using pcd8544::emu::Line;
  static constexpr Line lines[] = {Line::kSclk, Line::kSdin, Line::kDc, Line::kSce, Line::kRes};
  if (pin >= 0 && pin < 5)
    panel().set_line(lines[pin], value != 0);
  else
    note("write to unexpected pin %d", pin);
}

void delay(unsigned int ms) {
  FakeScope scope;
  note("call delay %u", ms);
  note("writes %ld", writes_this_cycle);
  note("allocations %ld",
       heap_count::counting() ? static_cast<long>(heap_count::allocations()) : -1L);
  note("faults %zu", panel().faults().size());
  for (const auto &f : panel().faults()) note("fault %s", f.describe().c_str());
  note_picture();
  note("end of cycle %zu", cycle + 1);
  panel().clear_received();
  panel().clear_faults();
  writes_this_cycle = 0;
  heap_count::reset();
  if (const int sig = cycle < script.cycles.size() ? script.cycles[cycle].signal : 0) {
    cycle++;
    kill(getpid(), sig);
    if (current()) apply(*current());
    return;
  }
  cycle++;
  if (!current()) {
    fflush(stdout);
    fclose(trace);
    _exit(0);
  }
  apply(*current());
}

// ---- Linux -------------------------------------------------------------

int __wrap_sysinfo(struct sysinfo *info) {
  FakeScope scope;
  note("call sysinfo");
  const Reading *r = current();
  if (!r || !r->load) return -1;
  info->loads[0] = *r->load;
  return 0;
}

int __wrap_open(const char *path, int flags, ...) {
  FakeScope scope;
  note("call open %s %s", path, (flags & O_ACCMODE) == O_RDONLY ? "read-only" : "writable");
  return __real_open(path, flags);
}

ssize_t __wrap_read(int fd, void *buf, size_t count) {
  FakeScope scope;
  const ssize_t got = __real_read(fd, buf, count);
  note("call read %zu -> %zd", count, got);
  return got;
}

int __wrap_close(int fd) {
  FakeScope scope;
  note("call close");
  return __real_close(fd);
}

// ---- Driver --------------------------------------------------------------

void __wrap_LCDInit(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e, uint8_t f) {
  {
    FakeScope scope;
    note("call LCDInit %d %d %d %d %d %d", a, b, c, d, e, f);
  }
  __real_LCDInit(a, b, c, d, e, f);
}

void __wrap_LCDclear(void) {
  {
    FakeScope scope;
    note("call LCDclear");
    // Allocations are counted from the first cycle on.
    if (++loop_clears == 2) heap_count::start();
  }
  __real_LCDclear();
}

void __wrap_LCDdisplay(void) {
  {
    FakeScope scope;
    note("call LCDdisplay");
  }
  __real_LCDdisplay();
}

void __wrap_LCDdrawstring(uint8_t x, uint8_t y, const char *s) {
  {
    FakeScope scope;
    note("call LCDdrawstring %d %d %s", x, y, s);
  }
  __real_LCDdrawstring(x, y, s);
}

void __wrap_LCDdrawline(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1, uint8_t c) {
  {
    FakeScope scope;
    note("call LCDdrawline %d %d %d %d %d", x0, y0, x1, y1, c);
  }
  __real_LCDdrawline(x0, y0, x1, y1, c);
}

}  // extern "C"
