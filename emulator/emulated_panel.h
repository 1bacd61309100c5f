// emulated_panel.h - the emulated panel as a program meets it: a controller
// model wired to GPIO pins, with its settings, the live view in the terminal
// and the captures (PNG per frame, a sheet of frames, an animated GIF).
//
// The emulated GPIO backend (gpio/emulated.cpp) is a thin layer over the one
// process-wide instance, and so is the C API of pcd8544_emu.h. Once the
// first frame is done, a frame makes no heap allocation unless there is
// something new to say (a notice) or the sheet takes one more frame.
#ifndef PCD8544_EMULATED_PANEL_H
#define PCD8544_EMULATED_PANEL_H

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture.h"
#include "emulated_settings.h"
#include "pcd8544_emulator.h"
#include "terminal_view.h"

namespace pcd8544::emu {

class EmulatedPanel {
 public:
  // The frames a sheet holds; later ones are left out.
  static constexpr size_t kSheetFrames = 256;
  // The distinct pictures a GIF holds; later ones are left out.
  static constexpr uint64_t kGifFrames = 10000;
  // Faults kept for fault() (all of them are counted).
  static constexpr size_t kFaultsKept = 1024;
  // While frames are being added, the sheet is written at most this often
  // (and when it is full, and at exit).
  static constexpr std::chrono::milliseconds kSheetInterval{1000};

  // A panel with these settings (none: invalid, and setup() says why).
  explicit EmulatedPanel(std::optional<EmulatedSettings> settings, std::string settings_error = {});
  EmulatedPanel(const EmulatedPanel &) = delete;
  EmulatedPanel &operator=(const EmulatedPanel &) = delete;
  ~EmulatedPanel();

  // The process-wide panel, its settings read from the environment at the
  // first call. It ends with the program: finish() runs at exit, and a
  // signal that ends the program gives the terminal back first.
  static EmulatedPanel &instance();

  // wiringPiSetup(): false, with one line on standard error, when the
  // settings are invalid.
  bool setup();
  // pinMode() and digitalWrite() in the GPIO library's pin numbering.
  void pin_mode(int pin, int mode);
  void write(int pin, int value);
  // wiringPiSPISetup() and wiringPiSPIDataRW(). The panel sits on the
  // chip-enable of whichever channel (0 or 1) the program opens. Once a
  // channel is open, the panel's SCLK, SDIN and SCE belong to the SPI
  // controller and GPIO writes to those pins no longer reach them (until
  // pinMode() takes one of them back), while D/C and RES stay on their GPIO
  // pins. A transfer feeds the model its bytes with the D/C level of the
  // moment and SCE low, at the speed the channel was opened with; the bytes
  // read back are zeros, as the panel has no output.
  int spi_setup(int channel, int speed);
  int spi_transfer(int channel, unsigned char *data, int len);
  // Ends a frame: reports new faults, draws the view, takes the pictures.
  // Then, for delay(), the picture is held for ms. Returns true for the
  // frame that completes the run PCD8544_EMU_EXIT_AFTER asks for: the caller
  // ends the program (delay() and pcd8544_emu_frame() with exit(0)). Once
  // the run is complete, later calls end no frame and return false.
  bool end_frame(uint64_t held_ms = 0);
  // Sleeps, unless PCD8544_EMU_NO_SLEEP.
  void sleep(unsigned int ms) const;
  // Writes what is pending (the sheet, the GIF's end) and gives the terminal
  // back. When the glass changed since the last frame, what it shows now is
  // one frame more, the last picture (not after PCD8544_EMU_EXIT_AFTER's
  // frames: that run has the frames it asked for). Runs at exit (and when the program
  // raises a signal it caught itself); later frames take no more pictures.
  void finish();

  Controller &controller() { return panel_; }
  const Controller &controller() const { return panel_; }
  const EmulatedSettings &settings() const { return settings_; }
  uint64_t frames() const { return frames_; }

  // Protocol faults since the start or the last clear_faults().
  uint64_t fault_count();
  std::optional<Fault> fault(uint64_t index);
  void clear_faults();

  // Pictures written so far: sheets (each a whole file) and GIF frames.
  uint64_t sheet_writes() const { return sheet_writes_; }
  uint64_t gif_frames() const { return gif_.frames(); }

  // What a signal handler may do: give the terminal back and end the GIF.
  void finish_from_signal();

 private:
  void notice(const std::string &line);
  void notice(const char *line);
  void sync_faults();
  void show_frame();
  void take_pictures();
  void write_sheet();

  EmulatedSettings settings_;
  bool settings_valid_;
  std::string settings_error_;
  Controller panel_;

  std::array<bool, 256> outputs_{};      // pins made outputs by pinMode()
  std::array<bool, 256> noted_{};        // pins noted as written while not outputs
  std::array<int, 2> spi_fd_{-1, -1};    // per channel: open once set up
  std::array<uint32_t, 2> spi_speed_{};  // per channel: its clock in Hz
  bool spi_lines_ = false;               // SCLK, SDIN and SCE are the SPI controller's
  bool spi_unopened_noted_ = false;
  uint64_t frames_ = 0;
  bool run_complete_ = false;  // PCD8544_EMU_EXIT_AFTER's frames are done

  std::vector<Fault> faults_;  // the first kFaultsKept since the last clear
  uint64_t fault_count_ = 0;   // since the last clear
  uint64_t faults_total_ = 0;  // since the start
  size_t faults_shown_ = 0;

  TerminalView view_;
  Glass glass_;  // the glass at the end of the frame
  PngEncoder png_;
  char png_path_[4096] = {};
  bool png_failed_ = false;
  std::vector<Glass> sheet_;
  bool sheet_dirty_ = false, sheet_failed_ = false, sheet_full_noted_ = false;
  uint64_t sheet_writes_ = 0;
  std::chrono::steady_clock::time_point sheet_written_{};
  GifRecorder gif_;
  bool gif_failed_ = false, gif_full_noted_ = false;
  bool finished_ = false;
};

// The process-wide panel (EmulatedPanel::instance()).
EmulatedPanel &emulated_panel();

}  // namespace pcd8544::emu

#endif  // PCD8544_EMULATED_PANEL_H
