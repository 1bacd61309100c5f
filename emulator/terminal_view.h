// terminal_view.h - the emulated panel drawn live on standard error.
//
// It picks the densest picture that fits the terminal, checked again at
// every frame, so a resize is followed on the next one:
//   half blocks  84 x 24 cells framed (86 x 26) and a status line, in a
//                terminal of 86 x 30 or more;
//   Braille      42 x 12 cells framed (44 x 14) and a status line, in one of
//                44 x 18 or more (so 80 x 24 shows the whole panel);
//   otherwise    one line saying how big the terminal must be.
// The three lines to spare are for the program's own output.
//
// How it stays in place depends on where standard output goes:
//   plain   standard error is no terminal: each frame's picture in turn;
//   redraw  standard output is elsewhere: redrawn in place with cursor-up;
//   pinned  the same terminal: pinned to its bottom lines, below a scrolling
//           region where the program's lines go on.
#ifndef PCD8544_EMULATOR_TERMINAL_VIEW_H
#define PCD8544_EMULATOR_TERMINAL_VIEW_H

#include <cstdint>
#include <string>
#include <vector>

#include "emulated_settings.h"
#include "pcd8544_emulator.h"

namespace pcd8544::emu {

enum class ViewStyle : uint8_t { kNone, kPlain, kRedraw, kPinned };
enum class Rendering : uint8_t { kHalfBlocks, kBraille, kTooSmall };

// The rendering that fits a terminal of cols x rows, and the lines it takes.
struct Fit {
  Rendering rendering;
  int lines;
};
Fit fit_terminal(int cols, int rows);

class TerminalView {
 public:
  // Terminal sizes the renderings need, program lines included.
  static constexpr int kHalfCols = kWidth + 2, kHalfRows = kHeight / 2 + 3 + 3;
  static constexpr int kBrailleCols = kBrailleWidth + 2, kBrailleRows = kBrailleHeight + 3 + 3;

  TerminalView();
  // Chooses the style from the setting and where standard error goes.
  void start(ViewSetting setting);
  ViewStyle style() const { return style_; }
  // A picture redrawn in place is on screen: a line written under it now
  // would throw the next redraw off.
  bool holds_notices() const { return style_ == ViewStyle::kRedraw && drawn_; }

  // Draws the glass and the status line; held lines come out first, above.
  void draw(const Controller &panel, const char *status, std::vector<std::string> &held);
  // No more redraws; the terminal as it was (scrolling region, cursor).
  void finish();
  // The same from a signal handler.
  static void restore_from_signal();

 private:
  void pin(int rows, int lines, bool first);

  ViewStyle style_ = ViewStyle::kNone;
  bool drawn_ = false;
  int cols_ = 0, rows_ = 0;  // the terminal the last picture was laid out for
  Fit fit_{Rendering::kTooSmall, 0};
  std::string picture_;  // the glass, then the status line
  std::string out_;      // what goes to the terminal
};

}  // namespace pcd8544::emu

#endif  // PCD8544_EMULATOR_TERMINAL_VIEW_H
