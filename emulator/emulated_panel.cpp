// emulated_panel.cpp - the emulated panel: settings, pins, faults, view and
// captures around one controller model.
//
// Standard output is never written: it carries exactly the program's own
// lines. The view and every notice go to standard error.
#include "emulated_panel.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace pcd8544::emu {
namespace {

constexpr size_t kFaultsShown = 5;

EmulatedPanel *process_panel = nullptr;

void print_notice(const std::string &line) {
  std::fprintf(stderr, "pcd8544-emu: %s\n", line.c_str());
}

const char *mode_name(const Controller &panel) {
  if (panel.powered_down()) return "power-down";
  switch (panel.display_mode()) {
    case DisplayMode::kBlank:
      return "blank";
    case DisplayMode::kNormal:
      return "normal";
    case DisplayMode::kAllOn:
      return "all on";
    case DisplayMode::kInverse:
      return "inverse";
  }
  return "";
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

// The signals that end a program by default: each gives the terminal back
// and ends the GIF, then ends the program as it would have.
constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

sigset_t fatal_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kFatalSignals) sigaddset(&set, sig);
  return set;
}

// A signal the program raised itself (raise(), as a program that handles
// the signal ends after it has left the panel as it wants it) came from the
// program's own code, not from the middle of the panel's: the panel then
// finishes as at exit, last picture included. Any other signal may have
// come in the middle of anything, and only the terminal and the GIF are
// seen to.
void on_fatal_signal(int sig, siginfo_t *info, void *) {
  if (process_panel) {
    if (info && info->si_code == SI_TKILL && info->si_pid == getpid()) {
      process_panel->finish();
    } else {
      process_panel->finish_from_signal();
    }
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

void catch_fatal_signals() {
  for (int sig : kFatalSignals) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) &&
        old.sa_handler == SIG_DFL) {
      struct sigaction act {};
      act.sa_sigaction = on_fatal_signal;
      act.sa_flags = SA_SIGINFO | SA_RESTART;
      act.sa_mask = fatal_signals();
      sigaction(sig, &act, nullptr);
    }
  }
}

void finish_process_panel() {
  if (process_panel) process_panel->finish();
}

// Where the held notices wait while a redrawn picture is on screen.
std::vector<std::string> &held_notices() {
  static std::vector<std::string> held;
  return held;
}

}  // namespace

EmulatedPanel::EmulatedPanel(std::optional<EmulatedSettings> settings, std::string settings_error)
    : settings_(settings ? std::move(*settings) : EmulatedSettings{}),
      settings_valid_(settings.has_value()),
      settings_error_(std::move(settings_error)) {
  faults_.reserve(kFaultsKept);
  if (!settings_valid_) return;
  view_.start(settings_.view);
  if (settings_.sheet) {
    sheet_.reserve(kSheetFrames);
    const int columns = std::min<int>(settings_.sheet->columns, kSheetFrames);
    png_.reserve(2 * settings_.scale + columns * (kWidth * settings_.scale + 2 * settings_.scale));
  } else if (!settings_.png.empty()) {
    png_.reserve(kWidth * settings_.scale);
  }
  if (!settings_.gif.empty()) {
    std::string error;
    if (!gif_.open(settings_.gif, settings_.scale, &error, "PCD8544_EMU_GIF")) {
      notice(error + "; no GIF");
      gif_failed_ = true;
    }
  }
}

EmulatedPanel::~EmulatedPanel() { finish(); }

EmulatedPanel &EmulatedPanel::instance() {
  static EmulatedPanel *panel = [] {
    // The GIF's temporary file exists from the constructor on: a signal
    // before its handler is in place would end the program with the file
    // left beside the GIF's name. The signals wait until the handler is in.
    sigset_t fatal = fatal_signals(), before;
    pthread_sigmask(SIG_BLOCK, &fatal, &before);
    std::string error;
    auto settings =
        read_settings([](const char *name) -> const char * { return std::getenv(name); }, &error);
    // Never destroyed: finish() runs at exit, and the panel outlives every
    // static object a program might still write pins from.
    auto *made = new EmulatedPanel(settings, error);
    process_panel = made;
    std::atexit(finish_process_panel);
    const auto &set = made->settings_;
    if (made->view_.style() == ViewStyle::kPinned || made->gif_.is_open() || !set.png.empty() ||
        set.sheet) {
      catch_fatal_signals();
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return made;
  }();
  return *panel;
}

EmulatedPanel &emulated_panel() { return EmulatedPanel::instance(); }

void EmulatedPanel::notice(const std::string &line) { notice(line.c_str()); }

void EmulatedPanel::notice(const char *line) {
  if (view_.holds_notices()) {
    held_notices().emplace_back(line);
  } else {
    std::fprintf(stderr, "pcd8544-emu: %s\n", line);
  }
}

bool EmulatedPanel::setup() {
  if (!settings_valid_) {
    notice(settings_error_);
    return false;
  }
  return true;
}

void EmulatedPanel::pin_mode(int pin, int mode) {
  if (pin < 0 || pin >= static_cast<int>(outputs_.size())) return;
  outputs_[pin] = mode == 1;
  Line line;
  if (spi_lines_ && line_for_pin(settings_.pins, pin, &line) &&
      (line == Line::kSclk || line == Line::kSdin || line == Line::kSce)) {
    spi_lines_ = false;  // a bit-banged set-up takes the lines back
  }
}

// The file descriptor is a real one, of /dev/null, so that a program that
// closes it or polls it meets nothing strange.
int EmulatedPanel::spi_setup(int channel, int speed) {
  if (!setup()) return -1;
  if (channel < 0 || channel > 1) {
    notice("wiringPiSPISetup: no SPI channel " + std::to_string(channel) +
           " (0 for CE0, 1 for CE1)");
    errno = EINVAL;
    return -1;
  }
  if (speed <= 0) {
    notice("wiringPiSPISetup: SPI speed " + std::to_string(speed) + " Hz is not a speed");
    errno = EINVAL;
    return -1;
  }
  if (spi_fd_[channel] < 0) {
    spi_fd_[channel] = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (spi_fd_[channel] < 0) {
      notice(std::string("wiringPiSPISetup: cannot open /dev/null: ") + std::strerror(errno));
      return -1;
    }
  }
  spi_speed_[channel] = static_cast<uint32_t>(speed);
  // The SPI controller's chip-enable idles high; its clock idles low (mode 0).
  spi_lines_ = true;
  panel_.set_line(Line::kSce, true);
  panel_.set_line(Line::kSclk, false);
  return spi_fd_[channel];
}

int EmulatedPanel::spi_transfer(int channel, unsigned char *data, int len) {
  if (channel < 0 || channel > 1 || spi_fd_[channel] < 0 || len < 0 || (len > 0 && !data)) {
    if (!spi_unopened_noted_) {
      spi_unopened_noted_ = true;
      notice("wiringPiSPIDataRW on SPI channel " + std::to_string(channel) +
             " that wiringPiSPISetup() did not open; nothing sent");
    }
    errno = EBADF;
    return -1;
  }
  // After a bit-banged set-up took the lines back, the SPI controller's
  // chip-enable no longer reaches the panel.
  if (spi_lines_) panel_.spi_transfer(data, static_cast<size_t>(len), spi_speed_[channel]);
  if (len > 0) std::memset(data, 0, static_cast<size_t>(len));
  return len;
}

// A write to a wired pin that is not an output still reaches the panel (a
// wiring slip in the program should not hide the picture), but is noted once
// per pin, since on a Pi the level would not appear on the line. Writes to
// any other pin (a backlight, say) are not the panel's business.
void EmulatedPanel::write(int pin, int value) {
  Line line;
  if (!line_for_pin(settings_.pins, pin, &line)) return;
  if (spi_lines_ && (line == Line::kSclk || line == Line::kSdin || line == Line::kSce)) return;
  if (!outputs_[pin] && !noted_[pin]) {
    noted_[pin] = true;
    notice("pin " + std::to_string(pin) +
           " written before pinMode() made it an output; applied anyway");
  }
  panel_.set_line(line, value != 0);
}

// New protocol faults from the model: kept, counted, the first few said.
void EmulatedPanel::sync_faults() {
  const auto &fresh = panel_.faults();
  if (fresh.empty()) return;
  for (const Fault &f : fresh) {
    if (faults_.size() < kFaultsKept) faults_.push_back(f);
    fault_count_++;
    faults_total_++;
    if (faults_shown_ < kFaultsShown) {
      notice("protocol fault: " + f.describe());
      if (++faults_shown_ == kFaultsShown) notice("further faults are only counted");
    }
  }
  panel_.clear_faults();
}

uint64_t EmulatedPanel::fault_count() {
  sync_faults();
  return fault_count_;
}

std::optional<Fault> EmulatedPanel::fault(uint64_t index) {
  sync_faults();
  if (index >= faults_.size()) return std::nullopt;
  return faults_[index];
}

void EmulatedPanel::clear_faults() {
  sync_faults();
  faults_.clear();
  fault_count_ = 0;
}

void EmulatedPanel::write_sheet() {
  std::string error;
  const auto &sheet = *settings_.sheet;
  const int count = static_cast<int>(sheet_.size());
  GlassRows rows(sheet_.data(), count, sheet.columns, settings_.scale, true);
  if (static_cast<long long>(rows.width()) * rows.height() > kMaxSheetPixels) {
    notice("PNG sheet '" + sheet.path + "' would be too large (" + std::to_string(count) +
           " frames at scale " + std::to_string(settings_.scale) + "); no more sheets");
    sheet_failed_ = true;
    return;
  }
  sheet_dirty_ = false;
  sheet_writes_++;
  sheet_written_ = std::chrono::steady_clock::now();
  if (!png_.write(sheet.path.c_str(), rows.width(), rows.height(), rows, &error,
                  "PCD8544_EMU_SHEET")) {
    notice(error + "; no more sheets");
    sheet_failed_ = true;
  }
}

void EmulatedPanel::take_pictures() {
  const bool want_png = !settings_.png.empty() && !png_failed_;
  const bool want_sheet = settings_.sheet && !sheet_failed_;
  const bool want_gif = gif_.is_open() && !gif_failed_;
  if (!want_png && !want_sheet && !want_gif) return;
  std::string error;

  if (want_png) {
    GlassRows rows(&glass_, 1, 1, settings_.scale, false);
    if (!frame_path(settings_.png, frames_, png_path_, sizeof png_path_)) {
      notice("PNG path '" + settings_.png + "' is too long; no more PNGs");
      png_failed_ = true;
    } else if (!png_.write(png_path_, rows.width(), rows.height(), rows, &error,
                           "PCD8544_EMU_PNG")) {
      // Once is enough: the same path will fail the same way next time.
      notice(error + "; no more PNGs");
      png_failed_ = true;
    }
  }

  if (want_sheet) {
    if (sheet_.size() < kSheetFrames) {
      sheet_.push_back(glass_);
      sheet_dirty_ = true;
      // Written as frames come, but not more often than kSheetInterval:
      // each write encodes every frame so far.
      const bool full = sheet_.size() == kSheetFrames;
      if (full || sheet_writes_ == 0 ||
          std::chrono::steady_clock::now() - sheet_written_ >= kSheetInterval) {
        write_sheet();
      }
    } else if (!sheet_full_noted_) {
      char text[80];
      std::snprintf(text, sizeof text, "the sheet holds %zu frames; later ones are left out",
                    kSheetFrames);
      notice(text);
      sheet_full_noted_ = true;
    }
  }

  if (want_gif) {
    if (gif_.frames() >= kGifFrames) {
      if (!gif_full_noted_) {
        char text[80];
        std::snprintf(text, sizeof text, "the GIF holds %llu pictures; later ones are left out",
                      static_cast<unsigned long long>(kGifFrames));
        notice(text);
        gif_full_noted_ = true;
      }
    } else if (!gif_.frame(glass_, &error)) {
      notice(error + "; no more GIF frames");
      gif_failed_ = true;
    }
  }
}

void EmulatedPanel::show_frame() {
  frames_++;
  sync_faults();
  capture_glass(panel_, glass_);
  if (view_.style() != ViewStyle::kNone) {
    char status[128];
    std::snprintf(status, sizeof status, " %s  Vop %u  frame %llu  faults %llu", mode_name(panel_),
                  panel_.vop(), static_cast<unsigned long long>(frames_),
                  static_cast<unsigned long long>(faults_total_));
    view_.draw(panel_, status, held_notices());
  }
  take_pictures();
}

bool EmulatedPanel::end_frame(uint64_t held_ms) {
  if (finished_ || run_complete_) return false;
  show_frame();
  if (held_ms && gif_.is_open() && !gif_failed_ && !gif_full_noted_) {
    std::string error;
    if (!gif_.hold(held_ms, &error)) {
      notice(error + "; no more GIF frames");
      gif_failed_ = true;
    }
  }
  std::fflush(stderr);
  run_complete_ = settings_.exit_after && frames_ >= settings_.exit_after;
  return run_complete_;
}

void EmulatedPanel::sleep(unsigned int ms) const {
  if (settings_.sleep) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void EmulatedPanel::finish() {
  if (finished_) return;
  // A signal now would find the GIF half ended: it waits until this is done.
  sigset_t fatal = fatal_signals(), before;
  pthread_sigmask(SIG_BLOCK, &fatal, &before);
  // What the program left on the glass after its last frame (a cleared and
  // powered-down panel, say) is the last picture, and the view shows it;
  // but a run PCD8544_EMU_EXIT_AFTER ended has exactly the frames asked for.
  if (settings_valid_ && frames_ > 0 && !run_complete_) {
    Glass now;
    capture_glass(panel_, now);
    if (!(now == glass_)) show_frame();
  }
  finished_ = true;
  view_.finish();  // no more redraws: notices may go under the picture
  for (const auto &line : held_notices()) print_notice(line);
  held_notices().clear();
  sync_faults();
  if (faults_total_ > faults_shown_) {
    print_notice(std::to_string(faults_total_) + " protocol faults in all");
  }
  if (settings_.sheet && sheet_dirty_ && !sheet_failed_) write_sheet();
  if (gif_.is_open()) {
    std::string error;
    if (!gif_.finish(&error)) print_notice(error);
  }
  std::fflush(stderr);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void EmulatedPanel::finish_from_signal() {
  TerminalView::restore_from_signal();
  gif_.finish_from_signal();
}

}  // namespace pcd8544::emu
