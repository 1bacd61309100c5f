// emulated.cpp - the four GPIO calls driving a PCD8544 model instead of pins.
//
// digitalWrite() on one of the five wired pins sets that line of the one
// process-wide Controller; delay() is the program's once-per-cycle point, where
// the emulator shows what the glass shows (live view, PNG, sheet) before it
// sleeps. Standard output is never written: it carries exactly the program's
// own lines. The view and every notice go to standard error.
#include "emulated.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

#include "emulated_settings.h"
#include "gpio.h"

namespace pcd8544::emu {

Controller &emulated_panel() {
  static Controller panel;
  return panel;
}

namespace {

constexpr size_t kFaultsShown = 5;
// Every frame is kept for the sheet; past this many it stops growing, since
// each delay() writes the whole sheet again.
constexpr size_t kSheetFrames = 256;
// The Unicode picture: 24 text rows and the frame, then the status line.
constexpr int kViewLines = kHeight / 2 + 2 + 1;

enum class ViewStyle : uint8_t {
  kNone,
  kPlain,   // standard error is no terminal: each frame's picture in turn
  kRedraw,  // a terminal of its own: redrawn in place with cursor-up
  kPinned,  // shared with standard output: pinned below a scrolling region
};

struct Backend {
  EmulatedSettings settings;
  bool settings_valid = false;
  std::string settings_error;

  std::set<int> outputs;     // pins made outputs by pinMode()
  std::set<int> noted_pins;  // pins already noted as written while not outputs
  std::vector<Glass> sheet;
  uint64_t frames = 0;
  size_t faults_seen = 0;     // faults looked at so far
  size_t faults_shown = 0;    // of those, printed one per line
  uint64_t faults_total = 0;  // every fault recorded, also those cleared since
  bool png_failed = false, sheet_failed = false, sheet_full_noted = false;

  ViewStyle view = ViewStyle::kNone;
  bool view_drawn = false;
  std::vector<std::string> held;  // notices waiting for the next redraw
  int pinned_rows = 0;            // terminal height the pinned layout was set for
};

// The terminal restore sequence for the pinned layout, kept ready for a
// signal handler, which may only write().
char restore_sequence[64];
size_t restore_length = 0;

Backend &backend();

void print_notice(const std::string &line) {
  std::fprintf(stderr, "pcd8544-emu: %s\n", line.c_str());
}

// One line on standard error. While a picture redrawn in place is on screen,
// a line under it would throw the next redraw off, so it waits for the next
// delay() and comes out above the new picture.
void notice(const std::string &line) {
  Backend &b = backend();
  if (b.view == ViewStyle::kRedraw && b.view_drawn) {
    b.held.push_back(line);
  } else {
    print_notice(line);
  }
}

void print_held(Backend &b) {
  for (const auto &line : b.held) print_notice(line);
  b.held.clear();
}

// Stdout and stderr on one terminal: then the program's lines come between
// two pictures, and only a pinned layout keeps the picture in one place.
bool same_terminal() {
  struct stat out, err;
  if (!isatty(STDOUT_FILENO)) return false;
  if (fstat(STDOUT_FILENO, &out) != 0 || fstat(STDERR_FILENO, &err) != 0) return false;
  return out.st_rdev == err.st_rdev;
}

int terminal_rows() {
  struct winsize size {};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_row;
}

ViewStyle choose_view(ViewSetting setting) {
  const bool terminal = isatty(STDERR_FILENO);
  if (setting == ViewSetting::kNever || (setting == ViewSetting::kAuto && !terminal)) {
    return ViewStyle::kNone;
  }
  if (!terminal) return ViewStyle::kPlain;
  return same_terminal() ? ViewStyle::kPinned : ViewStyle::kRedraw;
}

std::string status_line(const Controller &panel, uint64_t frames, uint64_t faults) {
  const char *mode = "power-down";
  if (!panel.powered_down()) {
    switch (panel.display_mode()) {
      case DisplayMode::kBlank:
        mode = "blank";
        break;
      case DisplayMode::kNormal:
        mode = "normal";
        break;
      case DisplayMode::kAllOn:
        mode = "all on";
        break;
      case DisplayMode::kInverse:
        mode = "inverse";
        break;
    }
  }
  char text[128];
  std::snprintf(text, sizeof text, " %s  Vop %u  frame %llu  faults %llu", mode, panel.vop(),
                static_cast<unsigned long long>(frames), static_cast<unsigned long long>(faults));
  return text;
}

void restore_terminal() {
  if (restore_length) {
    std::fflush(stderr);
    (void)!write(STDERR_FILENO, restore_sequence, restore_length);
    restore_length = 0;
  }
}

void restore_and_reraise(int sig) {
  if (restore_length) (void)!write(STDERR_FILENO, restore_sequence, restore_length);
  signal(sig, SIG_DFL);
  raise(sig);
}

// DEC save and restore cursor: ESC 7 and ESC 8.
constexpr const char *kSaveCursor = "\0337";
constexpr const char *kRestoreCursor = "\0338";

// The pinned layout: the terminal's bottom lines hold the picture, and a
// scrolling region above them takes the program's lines and the notices.
// Leaving (exit or a fatal signal) gives the whole screen back, the cursor
// below the picture.
bool pin_view(int rows) {
  if (rows < kViewLines + 3) return false;
  const int top_rows = rows - kViewLines;
  if (backend().pinned_rows == 0) {
    // Room for the picture: scroll what is on screen up, then go back to
    // where the text goes on.
    for (int i = 0; i < kViewLines; i++) {
      std::fputc('\n', stderr);
    }
    std::fprintf(stderr, "\x1b[%dA", kViewLines);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction old {};
      if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
        signal(sig, restore_and_reraise);
      }
    }
  }
  // Setting the scrolling region homes the cursor; keep it where it was.
  std::fprintf(stderr, "%s\x1b[1;%dr%s", kSaveCursor, top_rows, kRestoreCursor);
  const int n =
      std::snprintf(restore_sequence, sizeof restore_sequence, "\x1b[r\x1b[%d;1H\n", rows);
  restore_length = n > 0 ? static_cast<size_t>(n) : 0;
  backend().pinned_rows = rows;
  return true;
}

void draw_view(Backend &b) {
  const Controller &panel = emulated_panel();
  std::string picture = render_unicode(panel) + status_line(panel, b.frames, b.faults_total) + "\n";
  switch (b.view) {
    case ViewStyle::kNone:
      return;
    case ViewStyle::kPlain:
      std::fputs(picture.c_str(), stderr);
      break;
    case ViewStyle::kRedraw:
      // Back over the last picture and clear it (the status line may have
      // shrunk); held notices go out first, above the new picture.
      if (b.view_drawn) std::fprintf(stderr, "\x1b[%dA\x1b[J", kViewLines);
      print_held(b);
      std::fputs(picture.c_str(), stderr);
      break;
    case ViewStyle::kPinned: {
      const int rows = terminal_rows();
      if (rows != b.pinned_rows && !pin_view(rows)) {
        restore_terminal();
        b.pinned_rows = 0;
        b.view = ViewStyle::kNone;
        notice("the terminal is too small for the live view (" + std::to_string(kViewLines + 3) +
               " lines needed); the view is off");
        return;
      }
      std::fputs(kSaveCursor, stderr);
      size_t start = 0;
      for (int line = 0; line < kViewLines; line++) {
        const size_t end = picture.find('\n', start);
        std::fprintf(stderr, "\x1b[%d;1H%.*s\x1b[K", b.pinned_rows - kViewLines + 1 + line,
                     static_cast<int>(end - start), picture.c_str() + start);
        start = end + 1;
      }
      std::fputs(kRestoreCursor, stderr);
      break;
    }
  }
  b.view_drawn = true;
  std::fflush(stderr);
}

// New protocol faults, one line each for the first few.
void report_faults(Backend &b) {
  const auto &faults = emulated_panel().faults();
  if (faults.size() < b.faults_seen) b.faults_seen = 0;  // cleared by someone
  for (; b.faults_seen < faults.size(); b.faults_seen++) {
    b.faults_total++;
    if (b.faults_shown < kFaultsShown) {
      notice("protocol fault: " + faults[b.faults_seen].describe());
      if (++b.faults_shown == kFaultsShown) notice("further faults are only counted");
    }
  }
}

void at_exit() {
  Backend &b = backend();
  b.view_drawn = false;  // no more redraws: notices may go under the picture
  print_held(b);
  report_faults(b);
  if (b.faults_total > b.faults_shown) {
    notice(std::to_string(b.faults_total) + " protocol faults in all");
  }
  restore_terminal();
  std::fflush(stderr);
}

Backend &backend() {
  static Backend *b = [] {
    // Made before the handler is registered, so it outlives it.
    (void)emulated_panel();
    auto *made = new Backend;
    auto settings = read_settings(
        [](const char *name) -> const char * { return std::getenv(name); }, &made->settings_error);
    made->settings_valid = settings.has_value();
    if (settings) made->settings = *settings;
    made->view = choose_view(made->settings.view);
    std::atexit(at_exit);
    return made;
  }();
  return *b;
}

bool line_for_pin(const EmulatedPins &pins, int pin, Line *line) {
  if (pin == pins.sclk)
    *line = Line::kSclk;
  else if (pin == pins.din)
    *line = Line::kSdin;
  else if (pin == pins.dc)
    *line = Line::kDc;
  else if (pin == pins.cs)
    *line = Line::kSce;
  else if (pin == pins.rst)
    *line = Line::kRes;
  else
    return false;
  return true;
}

void take_pictures(Backend &b) {
  const Controller &panel = emulated_panel();
  std::string error;
  if (!b.settings.png.empty() && !b.png_failed) {
    if (!write_png(panel, frame_path(b.settings.png, b.frames), b.settings.scale, &error)) {
      // Once is enough: the same path will fail the same way next time.
      notice(error + "; no more PNGs");
      b.png_failed = true;
    }
  }
  if (b.settings.sheet && !b.sheet_failed) {
    if (b.sheet.size() < kSheetFrames) {
      b.sheet.push_back(glass(panel));
    } else if (!b.sheet_full_noted) {
      notice("the sheet holds " + std::to_string(kSheetFrames) +
             " frames; later ones are left out");
      b.sheet_full_noted = true;
    }
    if (!write_png_sheet(b.sheet, b.settings.sheet->path, b.settings.sheet->columns,
                         b.settings.scale, &error)) {
      notice(error + "; no more sheets");
      b.sheet_failed = true;
    }
  }
}

}  // namespace
}  // namespace pcd8544::emu

using pcd8544::emu::backend;

extern "C" {

int wiringPiSetup(void) {
  auto &b = backend();
  if (!b.settings_valid) {
    pcd8544::emu::notice(b.settings_error);
    return -1;
  }
  return 0;
}

void pinMode(int pin, int mode) {
  auto &b = backend();
  if (mode == GPIO_OUTPUT) {
    b.outputs.insert(pin);
  } else {
    b.outputs.erase(pin);
  }
}

// A write to a wired pin that is not an output still reaches the panel (a
// wiring slip in the program should not hide the picture), but is noted once
// per pin, since on a Pi the level would not appear on the line.
void digitalWrite(int pin, int value) {
  auto &b = backend();
  pcd8544::emu::Line line;
  if (!pcd8544::emu::line_for_pin(b.settings.pins, pin, &line)) return;
  if (!b.outputs.count(pin) && b.noted_pins.insert(pin).second) {
    pcd8544::emu::notice("pin " + std::to_string(pin) +
                         " written before pinMode() made it an output; applied anyway");
  }
  pcd8544::emu::emulated_panel().set_line(line, value != GPIO_LOW);
}

void delay(unsigned int howLong) {
  auto &b = backend();
  b.frames++;
  pcd8544::emu::report_faults(b);
  pcd8544::emu::draw_view(b);
  pcd8544::emu::take_pictures(b);
  std::fflush(stderr);
  if (b.settings.exit_after && b.frames >= b.settings.exit_after) std::exit(0);
  if (b.settings.sleep) std::this_thread::sleep_for(std::chrono::milliseconds(howLong));
}
}
