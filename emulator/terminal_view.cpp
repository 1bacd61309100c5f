// terminal_view.cpp - the live view on standard error.
#include "terminal_view.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace pcd8544::emu {
namespace {

// What gives the terminal back, kept ready for a signal handler, which may
// only write().
char restore_sequence[64];
volatile size_t restore_length = 0;

// DEC save and restore cursor: ESC 7 and ESC 8.
constexpr const char *kSaveCursor = "\0337";
constexpr const char *kRestoreCursor = "\0338";

// Standard output and error on one terminal: then the program's lines come
// between two pictures, and only a pinned layout keeps the picture in place.
bool same_terminal() {
  struct stat out, err;
  if (!isatty(STDOUT_FILENO)) return false;
  if (fstat(STDOUT_FILENO, &out) != 0 || fstat(STDERR_FILENO, &err) != 0) return false;
  return out.st_rdev == err.st_rdev;
}

// The terminal's size; a terminal that does not say is taken as 80 x 24.
void terminal_size(int *cols, int *rows) {
  struct winsize size {};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    *cols = 80;
    *rows = 24;
    return;
  }
  *cols = size.ws_col;
  *rows = size.ws_row;
}

void append_number(std::string &out, int n) {
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%d", n);
  out.append(text, static_cast<size_t>(length));
}

// ESC [ row ; col H
void move_to(std::string &out, int row) {
  out += "\x1b[";
  append_number(out, row);
  out += ";1H";
}

void write_out(const std::string &text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void print_held(std::vector<std::string> &held) {
  for (const auto &line : held) std::fprintf(stderr, "pcd8544-emu: %s\n", line.c_str());
  held.clear();
}

// Line n (from 0) of text, cut to cols columns when it is plain ASCII (the
// status line and the size line; the pictures fit by construction).
void append_line(std::string &out, const std::string &text, int n, int cols) {
  size_t start = 0;
  for (int i = 0; i < n; i++) start = text.find('\n', start) + 1;
  size_t end = text.find('\n', start);
  if (end == std::string::npos) end = text.size();
  bool ascii = true;
  for (size_t i = start; i < end; i++) ascii = ascii && static_cast<unsigned char>(text[i]) < 0x80;
  if (ascii && end - start > static_cast<size_t>(cols)) end = start + static_cast<size_t>(cols);
  out.append(text, start, end - start);
}

}  // namespace

Fit fit_terminal(int cols, int rows) {
  if (cols >= TerminalView::kHalfCols && rows >= TerminalView::kHalfRows) {
    return {Rendering::kHalfBlocks, kHeight / 2 + 3};
  }
  if (cols >= TerminalView::kBrailleCols && rows >= TerminalView::kBrailleRows) {
    return {Rendering::kBraille, kBrailleHeight + 3};
  }
  return {Rendering::kTooSmall, 1};
}

TerminalView::TerminalView() {
  picture_.reserve(16 << 10);
  out_.reserve(32 << 10);
}

void TerminalView::start(ViewSetting setting) {
  const bool terminal = isatty(STDERR_FILENO);
  if (setting == ViewSetting::kNever || (setting == ViewSetting::kAuto && !terminal)) {
    style_ = ViewStyle::kNone;
  } else if (!terminal) {
    style_ = ViewStyle::kPlain;
  } else {
    style_ = same_terminal() ? ViewStyle::kPinned : ViewStyle::kRedraw;
  }
}

// The pinned layout: the terminal's bottom lines hold the picture, and a
// scrolling region above them takes the program's lines and the notices.
void TerminalView::pin(int rows, int lines, bool first) {
  restore_length = 0;
  if (first) {
    // Room for the picture: scroll what is on screen up, then go back to
    // where the text goes on.
    for (int i = 0; i < lines; i++) out_ += '\n';
    out_ += "\x1b[";
    append_number(out_, lines);
    out_ += 'A';
  } else {
    // Another size: start on a clean screen, the program's lines at the top.
    out_ += "\x1b[r\x1b[H\x1b[2J";
  }
  // Setting the scrolling region homes the cursor; keep it where it was.
  if (lines < rows) {
    out_ += kSaveCursor;
    out_ += "\x1b[1;";
    append_number(out_, rows - lines);
    out_ += 'r';
    out_ += kRestoreCursor;
  }
  const int n =
      std::snprintf(restore_sequence, sizeof restore_sequence, "\x1b[r\x1b[%d;1H\n", rows);
  restore_length = n > 0 ? static_cast<size_t>(n) : 0;
}

void TerminalView::draw(const Controller &panel, const char *status,
                        std::vector<std::string> &held) {
  if (style_ == ViewStyle::kNone) return;
  picture_.clear();
  out_.clear();
  if (style_ == ViewStyle::kPlain) {
    // No terminal: the full picture every frame, nothing to fit.
    append_half_blocks(panel, picture_);
    picture_ += status;
    picture_ += '\n';
    write_out(picture_);
    drawn_ = true;
    return;
  }

  int cols, rows;
  terminal_size(&cols, &rows);
  const Fit fit = fit_terminal(cols, rows);
  const bool changed = cols != cols_ || rows != rows_;
  switch (fit.rendering) {
    case Rendering::kHalfBlocks:
      append_half_blocks(panel, picture_);
      break;
    case Rendering::kBraille:
      append_braille(panel, picture_);
      break;
    case Rendering::kTooSmall: {
      // The longest of these that fits, so the sizes always show.
      char text[3][128];
      std::snprintf(text[0], sizeof text[0],
                    "pcd8544-emu: the live view needs a terminal of %d x %d or more (this one is "
                    "%d x %d)",
                    kBrailleCols, kBrailleRows, cols, rows);
      std::snprintf(text[1], sizeof text[1], "pcd8544-emu: the live view needs %d x %d or more",
                    kBrailleCols, kBrailleRows);
      std::snprintf(text[2], sizeof text[2], "view needs %dx%d", kBrailleCols, kBrailleRows);
      int pick = 0;
      while (pick < 2 && std::strlen(text[pick]) > static_cast<size_t>(cols)) pick++;
      picture_ += text[pick];
      break;
    }
  }
  if (fit.rendering != Rendering::kTooSmall) {
    picture_ += status;
  }

  if (style_ == ViewStyle::kRedraw) {
    // Back over the last picture and clear it (the status line may have
    // shrunk); after a resize, which may have moved it, the whole screen.
    if (drawn_) {
      if (changed) {
        out_ += "\x1b[H\x1b[2J";
      } else {
        out_ += "\x1b[";
        append_number(out_, fit_.lines);
        out_ += "A\r\x1b[J";
      }
    }
    write_out(out_);
    out_.clear();
    print_held(held);
    for (int line = 0; line < fit.lines; line++) {
      append_line(out_, picture_, line, cols);
      out_ += '\n';
    }
  } else {
    if (changed || fit.lines != fit_.lines) pin(rows, fit.lines, cols_ == 0);
    out_ += kSaveCursor;
    const int top = fit.lines < rows ? rows - fit.lines + 1 : 1;
    for (int line = 0; line < fit.lines && top + line <= rows; line++) {
      move_to(out_, top + line);
      append_line(out_, picture_, line, cols);
      out_ += "\x1b[K";
    }
    out_ += kRestoreCursor;
  }
  cols_ = cols;
  rows_ = rows;
  fit_ = fit;
  write_out(out_);
  drawn_ = true;
}

void TerminalView::finish() {
  drawn_ = false;
  style_ = ViewStyle::kNone;
  if (restore_length) {
    std::fflush(stderr);
    (void)!write(STDERR_FILENO, restore_sequence, restore_length);
    restore_length = 0;
  }
}

void TerminalView::restore_from_signal() {
  const size_t n = restore_length;
  if (n) (void)!write(STDERR_FILENO, restore_sequence, n);
  restore_length = 0;
}

}  // namespace pcd8544::emu
