// pcd8544_module.cpp - the driver as the Python extension module
// pcd8544._pcd8544 (the package pcd8544 wraps it).
//
// A thin layer: each function calls one driver function, its numbers reduced
// to the driver's unsigned 8-bit values the way a C caller's conversion does
// (so -3 is column 253, and a shape that runs off the left or top edge wraps
// and is clipped exactly as in C). The frame buffer is the driver's own 504
// bytes, handed out as a writable memoryview without a copy.
//
// The GPIO backend is linked in: the one the build chose for the program
// unless PCD8544_PYTHON_BACKEND names another. With the emulated panel, the
// submodule `emulator` reads the panel's glass, frame count and protocol
// faults, and show() ends a frame as the C program's delay() does.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PCD8544.h"
#include "gpio.h"

#if PCD8544_PYTHON_EMULATED
#include "pcd8544_emu.h"
#endif

#ifndef PCD8544_PYTHON_BACKEND
#error "the build names the GPIO backend linked in (PCD8544_PYTHON_BACKEND)"
#endif

namespace py = pybind11;
using namespace py::literals;

namespace {

constexpr size_t kBufferBytes = LCDWIDTH * LCDBANKS;
// The code page 437 code whose glyph the font leaves out (the dark shade);
// from the next code on, the font's codes are one below code page 437's.
constexpr uint8_t kFirstShiftedCode = 178;

// A Python int as the driver's uint8_t: the low 8 bits, as C converts.
uint8_t u8(long value) { return static_cast<uint8_t>(value); }

// A set-up call with standard error caught: a backend that fails leaves its
// reason there, which becomes the exception's message.
template <typename Call>
std::string run_or_reason(Call call, const char *what) {
  std::fflush(stderr);
  FILE *caught = std::tmpfile();
  const int saved = caught ? dup(STDERR_FILENO) : -1;
  if (saved >= 0) dup2(fileno(caught), STDERR_FILENO);
  const int result = call();
  const int failed_with = errno;
  std::string text;
  if (saved >= 0) {
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::rewind(caught);
    char chunk[256];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, caught)) > 0) text.append(chunk, got);
  }
  if (caught) std::fclose(caught);
  errno = failed_with;
  if (result != -1) {
    // Success may still have said something worth seeing.
    if (!text.empty()) std::fputs(text.c_str(), stderr);
    return "";
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (!text.empty()) return text;
  return std::string(what) + " failed: " + std::strerror(failed_with);
}

std::string setup_gpio_or_reason() {
  return run_or_reason([] { return wiringPiSetup(); }, "wiringPiSetup()");
}

// The text state set through this module: a font chosen with set_font()
// takes Latin-1 code points byte for byte, and UTF-8 mode decodes UTF-8.
bool font_in_use = false;
bool utf8_in_use = false;

// The bytes of a bytes or bytearray object, as they stand.
std::string raw_bytes(const py::object &text) {
  if (py::isinstance<py::bytearray>(text)) {
    return std::string(PyByteArray_AS_STRING(text.ptr()),
                       static_cast<size_t>(PyByteArray_GET_SIZE(text.ptr())));
  }
  return py::bytes(text);
}

// Text as the font's codes. bytes (and bytearray) are codes already; a str
// is encoded as code page 437, with the font's shift from code 178 on and
// '?' for what the font has no glyph for; with a font set, as Latin-1 ('?'
// for the rest); in UTF-8 mode, for the calls that go through LCDwrite(),
// as UTF-8. A NUL would silently end the text in the driver, so it is
// refused.
std::string font_codes(const py::object &text, bool through_write = true) {
  std::string codes;
  const bool utf8 = through_write && utf8_in_use;
  if (py::isinstance<py::str>(text) && (utf8 || font_in_use)) {
    codes = py::bytes(text.attr("encode")(utf8 ? "utf-8" : "latin-1", "replace"));
  } else if (PyUnicode_Check(text.ptr()) && PyUnicode_IS_ASCII(text.ptr())) {
    // ASCII is the same in code page 437 and below the shifted codes.
    Py_ssize_t size = 0;
    const char *ascii = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
    if (!ascii) throw py::error_already_set();
    codes.assign(ascii, static_cast<size_t>(size));
  } else if (py::isinstance<py::str>(text)) {
    codes = py::bytes(text.attr("encode")("cp437", "replace"));
    for (char &c : codes) {
      const auto code = static_cast<uint8_t>(c);
      if (code == kFirstShiftedCode) {
        c = '?';
      } else if (code > kFirstShiftedCode) {
        c = static_cast<char>(code - 1);
      }
    }
  } else if (py::isinstance<py::bytes>(text) || py::isinstance<py::bytearray>(text)) {
    codes = raw_bytes(text);
  } else {
    throw py::type_error("text must be str or bytes, not " +
                         std::string(py::str(py::type::of(text).attr("__name__"))));
  }
  if (codes.find('\0') != std::string::npos) {
    throw py::value_error("text holds a NUL, which would end it there");
  }
  return codes;
}

// Text for the UTF-8 calls: a str as UTF-8, bytes as they stand (malformed
// UTF-8 in them draws replacement glyphs). A NUL is refused, as above.
std::string utf8_text(const py::object &text) {
  std::string bytes;
  if (py::isinstance<py::str>(text)) {
    bytes = py::bytes(text.attr("encode")("utf-8"));
  } else if (py::isinstance<py::bytes>(text) || py::isinstance<py::bytearray>(text)) {
    bytes = raw_bytes(text);
  } else {
    throw py::type_error("text must be str or bytes, not " +
                         std::string(py::str(py::type::of(text).attr("__name__"))));
  }
  if (bytes.find('\0') != std::string::npos) {
    throw py::value_error("text holds a NUL, which would end it there");
  }
  return bytes;
}

// The shipped fonts by name; None is the built-in 6 x 8 font.
const pcd8544_font *font_named(const py::object &name) {
  if (name.is_none()) return nullptr;
  const std::string wanted = py::str(name);
  for (const pcd8544_font *f : {&pcd8544_font_small, &pcd8544_font_text, &pcd8544_font_digits})
    if (wanted == f->name) return f;
  throw py::value_error("no font \"" + wanted +
                        "\": the fonts are None (built in), \"small\", "
                        "\"text\" and \"digits\"");
}

uint8_t font_code(const py::object &c) {
  if (py::isinstance<py::int_>(c)) return u8(c.cast<long>());
  const std::string codes = font_codes(c, false);
  if (codes.size() != 1) throw py::value_error("one character expected");
  return static_cast<uint8_t>(codes[0]);
}

#if PCD8544_PYTHON_EMULATED
// PCD8544_EMU_EXIT_AFTER ends the process with exit(0) from inside a frame.
// When that happens, Python's atexit functions run and its streams are
// flushed first, as at a normal end of the script; finally blocks and
// context managers still open do not run.
// The atexit functions may draw and show once more (a luma.core device
// clears the panel at exit): that reaches the glass but ends no frame, so
// the emulator does not end the process a second time from inside exit().
bool ending_frame = false;
bool exiting_from_frame = false;

void finish_python_on_exit() {
  if (!ending_frame || !Py_IsInitialized()) return;
  ending_frame = false;
  exiting_from_frame = true;
  py::gil_scoped_acquire gil;
  PyErr_Clear();
  try {
    py::module_::import("atexit").attr("_run_exitfuncs")();
  } catch (py::error_already_set &) {
    PyErr_Clear();
  }
  for (const char *name : {"stdout", "stderr"}) {
    try {
      py::object stream = py::module_::import("sys").attr(name);
      if (!stream.is_none()) stream.attr("flush")();
    } catch (py::error_already_set &) {
      PyErr_Clear();
    }
  }
}

void end_frame() {
  if (exiting_from_frame) return;
  ending_frame = true;
  pcd8544_emu_frame();
  ending_frame = false;
}
#else
void end_frame() {}
#endif

void show() {
  LCDdisplay();
  end_frame();
}

void display_changed() {
  LCDdisplayChanged();
  end_frame();
}

}  // namespace

PYBIND11_MODULE(_pcd8544, m) {
  m.doc() =
      "The PCD8544 driver, linked with one GPIO backend (see BACKEND). The pcd8544 package "
      "wraps this module; use pcd8544.Display.";
  m.attr("WIDTH") = LCDWIDTH;
  m.attr("HEIGHT") = LCDHEIGHT;
  m.attr("BANKS") = LCDBANKS;
  m.attr("BACKEND") = PCD8544_PYTHON_BACKEND;
  m.attr("EMULATED") = py::bool_(PCD8544_PYTHON_EMULATED != 0);

  // ---- The link ----------------------------------------------------------
  m.def(
      "setup_gpio",
      [] {
        const std::string reason = setup_gpio_or_reason();
        if (!reason.empty()) throw std::runtime_error(reason);
      },
      "Sets up the GPIO backend (wiringPiSetup()). Raises RuntimeError with the backend's own "
      "message when that fails.");
  m.def(
      "init",
      [](long sclk, long din, long dc, long cs, long rst, long contrast) {
        LCDInit(u8(sclk), u8(din), u8(dc), u8(cs), u8(rst), u8(contrast));
      },
      "sclk"_a, "din"_a, "dc"_a, "cs"_a, "rst"_a, "contrast"_a,
      "LCDInit(): stores the five pins, pulses reset and configures the controller with the "
      "given contrast. Neither clears nor sends the frame buffer.");
  m.def(
      "init_spi",
      [](long channel, long dc, long rst, long contrast) {
        errno = 0;
        const std::string reason = run_or_reason(
            [&] { return LCDInitSPI(u8(channel), u8(dc), u8(rst), u8(contrast)); }, "LCDInitSPI()");
        if (reason.empty()) return;
        if (errno == ENOSYS) {
          throw std::runtime_error("the GPIO backend linked (" PCD8544_PYTHON_BACKEND
                                   ") has no SPI calls");
        }
        throw std::runtime_error(reason);
      },
      "channel"_a, "dc"_a, "rst"_a, "contrast"_a,
      "LCDInitSPI(): opens SPI channel 0 or 1 (CE0, CE1), makes dc and rst outputs, pulses "
      "reset and configures the controller; every later transfer goes over SPI. Raises "
      "RuntimeError with the backend's message when the channel cannot be opened.");
  m.def(
      "spi_speed",
      [](long hz) {
        if (hz < 1 || hz > 4000000 || LCDsetSPISpeed(static_cast<uint32_t>(hz)) != 0) {
          throw py::value_error("SPI speed " + std::to_string(hz) +
                                " Hz: the panel takes 1 to 4000000 Hz");
        }
      },
      "hz"_a,
      "LCDsetSPISpeed(): the SPI clock of the next init_spi(), 1 to 4000000 Hz (the default); "
      "anything else raises ValueError and changes nothing.");
  m.def("display_changed", &display_changed,
        "Sends only the bytes that differ from what the panel was last sent "
        "(LCDdisplayChanged()); the whole frame after a set-up or a change of mounting. On the "
        "emulated panel this ends a frame, as show() does.");
  m.def(
      "contrast", [](long value) { LCDsetContrast(u8(value)); }, "value"_a,
      "Sets the controller's contrast (Vop), 0-127; more is taken as 127. Takes effect at once.");
  m.def("show", &show,
        "Sends the whole frame buffer to the panel (LCDdisplay()). On the emulated panel this "
        "ends a frame: live view, PCD8544_EMU_PNG, the sheet, PCD8544_EMU_EXIT_AFTER.");

  // ---- Frame buffer ------------------------------------------------------
  m.def("clear", &LCDclear,
        "Clears the frame buffer (all light) and homes the text cursor. Sends nothing.");
  m.def(
      "pixel", [](long x, long y, long color) { LCDsetPixel(u8(x), u8(y), u8(color)); }, "x"_a,
      "y"_a, "color"_a = 1,
      "Sets (color 1) or clears (color 0) one pixel; off the panel: nothing.");
  m.def(
      "get_pixel", [](long x, long y) { return static_cast<int>(LCDgetPixel(u8(x), u8(y))); },
      "x"_a, "y"_a, "The frame buffer's pixel: 1 dark, 0 light (and 0 off the panel).");
  m.def(
      "buffer",
      [] {
        return py::memoryview::from_memory(static_cast<void *>(pcd8544_buffer), kBufferBytes,
                                           false);
      },
      "The frame buffer itself as a writable memoryview of 504 bytes: 6 banks of 84 column "
      "bytes, bit 0 the top row of its bank, a set bit dark. numpy.frombuffer() shares it.");
  m.def(
      "load_image_rows",
      [](const py::buffer &rows) {
        // Pillow's mode "1" bytes: rows of ceil(84 / 8) bytes, the most
        // significant bit leftmost, a set bit white (a light pixel).
        constexpr size_t kStride = (LCDWIDTH + 7) / 8;
        const py::buffer_info info = rows.request();
        if (static_cast<size_t>(info.size * info.itemsize) != kStride * LCDHEIGHT) {
          throw py::value_error("expected " + std::to_string(kStride * LCDHEIGHT) + " bytes");
        }
        // Straight into the banded layout: bank b, column x takes rows
        // 8b..8b+7, bit 0 the top one, a set bit dark.
        const auto *rows_in = static_cast<const uint8_t *>(info.ptr);
        for (size_t bank = 0; bank < LCDBANKS; bank++) {
          for (size_t x = 0; x < LCDWIDTH; x++) {
            uint8_t column = 0;
            for (size_t bit = 0; bit < 8; bit++) {
              const uint8_t row_byte = rows_in[(bank * 8 + bit) * kStride + x / 8];
              if (!((row_byte >> (7 - x % 8)) & 1)) column |= static_cast<uint8_t>(1u << bit);
            }
            pcd8544_buffer[bank * LCDWIDTH + x] = column;
          }
        }
      },
      "rows"_a,
      "Replaces the frame buffer with an 84 x 48 picture given as Pillow's mode \"1\" bytes "
      "(Image.tobytes()).");

  // ---- Text --------------------------------------------------------------
  m.def(
      "text",
      [](long x, long y, const py::object &text) {
        LCDdrawstring(u8(x), u8(y), font_codes(text).c_str());
      },
      "x"_a, "y"_a, "text"_a,
      "Draws text with its first cell's top-left pixel at (x, y) (LCDdrawstring()): 6 x 8 "
      "cells, wrapping at the right edge, '\\n' starting a new line. A str is drawn in code "
      "page 437's characters ('?' for any other); bytes are the font's codes as they stand.");
  m.def(
      "write",
      [](const py::object &text) {
        for (char c : font_codes(text)) LCDwrite(static_cast<uint8_t>(c));
      },
      "text"_a, "Draws text at the text cursor and moves it on (LCDwrite() per code).");
  m.def(
      "char", [](long x, long y, const py::object &c) { LCDdrawchar(u8(x), u8(y), font_code(c)); },
      "x"_a, "y"_a, "c"_a,
      "Draws one 6 x 8 cell at (x, y) (LCDdrawchar()): a one-character str or a font code. A "
      "cell past column 78 or below row 47 is not drawn.");
  m.def(
      "cursor", [](long x, long y) { LCDsetCursor(u8(x), u8(y)); }, "x"_a, "y"_a,
      "Places the text cursor for write().");

  // ---- Fonts and UTF-8 text ------------------------------------------------
  m.attr("FONTS") = py::make_tuple("small", "text", "digits");
  m.def(
      "set_font",
      [](const py::object &name) {
        const pcd8544_font *font = font_named(name);
        LCDsetFont(font);
        font_in_use = font != nullptr;
      },
      "name"_a = py::none(),
      "Chooses the font of the text calls (LCDsetFont()): one of FONTS (\"small\" 4 x 6, "
      "\"text\" proportional 11 rows a line, \"digits\" 12 x 24), or None for the built-in "
      "6 x 8 font. With a font, char(), text() and write() take a str as Latin-1 ('?' for "
      "other characters) and bytes as Latin-1 code points; text_utf8() takes any text.");
  m.def(
      "text_utf8",
      [](long x, long y, const py::object &text) {
        LCDdrawstringUTF8(u8(x), u8(y), utf8_text(text).c_str());
      },
      "x"_a, "y"_a, "text"_a,
      "Draws text as UTF-8 at (x, y) in the font in use (LCDdrawstringUTF8()). With the "
      "built-in font characters show as their code page 437 glyphs; a character the font "
      "lacks, and malformed UTF-8 in bytes, draw one replacement glyph each.");
  m.def(
      "utf8_mode",
      [](bool on) {
        LCDsetUTF8(on ? 1 : 0);
        utf8_in_use = on;
      },
      "on"_a,
      "UTF-8 mode for write() and text() (LCDsetUTF8()): their bytes are decoded as UTF-8, a "
      "sequence gathered across calls; a str goes as UTF-8.");
  m.def(
      "text_width", [](const py::object &text) { return LCDtextWidth(utf8_text(text).c_str()); },
      "text"_a,
      "The width in columns of the text's widest line in the font and size in use "
      "(LCDtextWidth()): the sum of its cells' advances.");
  m.def(
      "text_height", [](const py::object &text) { return LCDtextHeight(utf8_text(text).c_str()); },
      "text"_a,
      "The text's height in rows (LCDtextHeight()): its lines (one more than its newlines) "
      "times the line height, in the font and size in use.");

  // ---- Shapes ------------------------------------------------------------
  m.def(
      "line",
      [](long x0, long y0, long x1, long y1, long color) {
        LCDdrawline(u8(x0), u8(y0), u8(x1), u8(y1), u8(color));
      },
      "x0"_a, "y0"_a, "x1"_a, "y1"_a, "color"_a = 1,
      "Draws the line from (x0, y0) to (x1, y1), both ends included.");
  m.def(
      "rect",
      [](long x, long y, long w, long h, long color) {
        LCDdrawrect(u8(x), u8(y), u8(w), u8(h), u8(color));
      },
      "x"_a, "y"_a, "w"_a, "h"_a, "color"_a = 1,
      "Draws the outline of the w x h rectangle whose top-left pixel is (x, y).");
  m.def(
      "fill_rect",
      [](long x, long y, long w, long h, long color) {
        LCDfillrect(u8(x), u8(y), u8(w), u8(h), u8(color));
      },
      "x"_a, "y"_a, "w"_a, "h"_a, "color"_a = 1,
      "Fills the w x h rectangle whose top-left pixel is (x, y).");
  m.def(
      "circle",
      [](long x0, long y0, long r, long color) { LCDdrawcircle(u8(x0), u8(y0), u8(r), u8(color)); },
      "x0"_a, "y0"_a, "r"_a, "color"_a = 1,
      "Draws the outline of the circle of radius r around (x0, y0).");
  m.def(
      "fill_circle",
      [](long x0, long y0, long r, long color) { LCDfillcircle(u8(x0), u8(y0), u8(r), u8(color)); },
      "x0"_a, "y0"_a, "r"_a, "color"_a = 1, "Draws the disc of radius r around (x0, y0).");
  m.def(
      "hline",
      [](long x, long y, long w, long color) { LCDdrawhline(u8(x), u8(y), u8(w), u8(color)); },
      "x"_a, "y"_a, "w"_a, "color"_a = 1,
      "Draws the horizontal line of w pixels from (x, y) to the right (LCDdrawhline()).");
  m.def(
      "vline",
      [](long x, long y, long h, long color) { LCDdrawvline(u8(x), u8(y), u8(h), u8(color)); },
      "x"_a, "y"_a, "h"_a, "color"_a = 1,
      "Draws the vertical line of h pixels from (x, y) down (LCDdrawvline()).");
  m.def(
      "triangle",
      [](long x0, long y0, long x1, long y1, long x2, long y2, long color) {
        LCDdrawtriangle(u8(x0), u8(y0), u8(x1), u8(y1), u8(x2), u8(y2), u8(color));
      },
      "x0"_a, "y0"_a, "x1"_a, "y1"_a, "x2"_a, "y2"_a, "color"_a = 1,
      "Draws the outline of the triangle (x0, y0), (x1, y1), (x2, y2): its three lines.");
  m.def(
      "fill_triangle",
      [](long x0, long y0, long x1, long y1, long x2, long y2, long color) {
        LCDfilltriangle(u8(x0), u8(y0), u8(x1), u8(y1), u8(x2), u8(y2), u8(color));
      },
      "x0"_a, "y0"_a, "x1"_a, "y1"_a, "x2"_a, "y2"_a, "color"_a = 1,
      "Fills the triangle: in every row, from its outline's leftmost to its rightmost pixel.");
  m.def(
      "round_rect",
      [](long x, long y, long w, long h, long r, long color) {
        LCDdrawroundrect(u8(x), u8(y), u8(w), u8(h), u8(r), u8(color));
      },
      "x"_a, "y"_a, "w"_a, "h"_a, "r"_a, "color"_a = 1,
      "Draws the outline of the w x h rectangle at (x, y) with corners of radius r, cut to "
      "(min(w, h) - 1) // 2.");
  m.def(
      "fill_round_rect",
      [](long x, long y, long w, long h, long r, long color) {
        LCDfillroundrect(u8(x), u8(y), u8(w), u8(h), u8(r), u8(color));
      },
      "x"_a, "y"_a, "w"_a, "h"_a, "r"_a, "color"_a = 1,
      "Fills the w x h rectangle at (x, y) with corners of radius r, cut as for round_rect().");
  m.def(
      "ellipse",
      [](long x0, long y0, long rx, long ry, long color) {
        LCDdrawellipse(u8(x0), u8(y0), u8(rx), u8(ry), u8(color));
      },
      "x0"_a, "y0"_a, "rx"_a, "ry"_a, "color"_a = 1,
      "Draws the outline of the ellipse with radii rx (across) and ry (down) around (x0, y0).");
  m.def(
      "fill_ellipse",
      [](long x0, long y0, long rx, long ry, long color) {
        LCDfillellipse(u8(x0), u8(y0), u8(rx), u8(ry), u8(color));
      },
      "x0"_a, "y0"_a, "rx"_a, "ry"_a, "color"_a = 1,
      "Fills the ellipse with radii rx and ry around (x0, y0).");

  // ---- Bitmaps and logo --------------------------------------------------
  m.def(
      "bitmap",
      [](long x, long y, const py::buffer &data, long w, long h, long color) {
        const py::buffer_info info = data.request();
        if (!PyBuffer_IsContiguous(info.view(), 'C')) {
          throw py::value_error("the bitmap must be a contiguous buffer");
        }
        const size_t width = u8(w), height = u8(h);
        const size_t needed = width * ((height + 7) / 8);
        const size_t have = static_cast<size_t>(info.size * info.itemsize);
        if (have < needed) {
          throw py::value_error("a " + std::to_string(width) + " x " + std::to_string(height) +
                                " bitmap takes " + std::to_string(needed) + " bytes, not " +
                                std::to_string(have));
        }
        LCDdrawbitmap(u8(x), u8(y), static_cast<const uint8_t *>(info.ptr), u8(w), u8(h),
                      u8(color));
      },
      "x"_a, "y"_a, "data"_a, "w"_a, "h"_a, "color"_a = 1,
      "Draws a w x h bitmap with its top-left pixel at (x, y): banded bytes like the frame "
      "buffer's, w * ceil(h / 8) of them (img2bitmap writes such tables). Set bits are drawn "
      "in color, clear bits leave the frame buffer as it is.");
  m.def(
      "logo",
      [] {
        LCDshowLogo();
        end_frame();
      },
      "Replaces the frame buffer with the built-in logo and sends it (LCDshowLogo()); a frame, "
      "as show() is.");
  m.attr("LOGO") = py::bytes(reinterpret_cast<const char *>(pi_logo), sizeof pi_logo);

  // ---- Display modes, power, text style, backlight -----------------------
#ifdef LCD_DISPLAY_NORMAL
  m.attr("DISPLAY_BLANK") = LCD_DISPLAY_BLANK;
  m.attr("DISPLAY_NORMAL") = LCD_DISPLAY_NORMAL;
  m.attr("DISPLAY_ALLON") = LCD_DISPLAY_ALLON;
  m.attr("DISPLAY_INVERSE") = LCD_DISPLAY_INVERSE;
  m.def(
      "display_mode", [](long mode) { LCDsetDisplayMode(u8(mode)); }, "mode"_a,
      "Sets the controller's display mode: DISPLAY_BLANK, DISPLAY_NORMAL, DISPLAY_ALLON or "
      "DISPLAY_INVERSE. Takes effect at once; the frame buffer is not touched.");
  m.def("power_down", &LCDpowerDown, "Puts the controller in power-down (the glass goes blank).");
  m.def("power_up", &LCDpowerUp,
        "Wakes the controller, back in the display mode and contrast in force.");
  m.def(
      "text_color", [](long color) { LCDsetTextColor(u8(color)); }, "color"_a,
      "Text colour: 1 dark ink on light cells (as init() sets), 0 light ink on dark cells.");
  m.def(
      "text_size", [](long size) { LCDsetTextSize(u8(size)); }, "size"_a,
      "Text size, 1-4 (0 is taken as 1, more as 4): each pixel of a cell drawn as a size x size "
      "block, the cursor moving by the larger cell.");
  m.def(
      "upside_down", [](bool on) { LCDsetUpsideDown(on); }, "on"_a,
      "Turns the picture by 180 degrees as frames are sent (for a panel mounted upside down).");
  m.def(
      "backlight_pin", [](long pin) { LCDsetBacklightPin(u8(pin)); }, "pin"_a,
      "Names the pin that drives the backlight and makes it an output.");
  m.def(
      "backlight", [](bool on) { LCDsetBacklight(on); }, "on"_a,
      "Switches the backlight (nothing without a backlight pin).");
  m.def(
      "backlight_active_low", [](bool on) { LCDsetBacklightActiveLow(on); }, "on"_a,
      "For boards whose backlight lights when its pin is low: backlight(True) then drives it "
      "low.");
#endif

  // ---- Rotation, XOR, clip window, scrolling, draw target, polygons, tuning
  m.attr("DRAW_NORMAL") = LCD_DRAW_NORMAL;
  m.attr("DRAW_XOR") = LCD_DRAW_XOR;
  m.def(
      "rotation", [](long turns) { LCDsetRotation(u8(turns)); }, "turns"_a,
      "Quarter turns clockwise, 0-3 (LCDsetRotation()): drawing, get_pixel(), text wrapping "
      "and the clip window then work on the turned panel (48 x 84 for 1 and 3).");
  m.def("width", &LCDwidth, "The turned panel's width: 84, or 48 turned by one or three.");
  m.def("height", &LCDheight, "The turned panel's height: 48, or 84 turned by one or three.");
  m.def(
      "draw_mode", [](long mode) { LCDsetDrawMode(u8(mode)); }, "mode"_a,
      "DRAW_NORMAL, or DRAW_XOR: every pixel a call draws is flipped once, whatever the colour "
      "(text flips its ink only).");
  m.def(
      "clip",
      [](long x0, long y0, long x1, long y1) { LCDsetClipWindow(u8(x0), u8(y0), u8(x1), u8(y1)); },
      "x0"_a, "y0"_a, "x1"_a, "y1"_a,
      "Confines drawing to columns x0-x1 and rows y0-y1, both included, in the turned "
      "coordinates (LCDsetClipWindow()).");
  m.def("reset_clip", &LCDresetClipWindow, "The clip window back to the whole panel.");
  m.def(
      "scroll",
      [](long dx, long dy) {
        const auto step = [](long v) {
          return static_cast<int8_t>(v < -128 ? -128 : v > 127 ? 127 : v);
        };
        LCDscroll(step(dx), step(dy));
      },
      "dx"_a, "dy"_a = 0,
      "Moves the content within the clip window dx columns right and dy rows down (negative: "
      "left, up; held to -128..127), clearing what is uncovered.");
  static const auto polygon_points = [](const std::vector<std::pair<long, long>> &points) {
    if (points.size() > 255) throw py::value_error("a polygon has at most 255 points");
    std::vector<uint8_t> xy;
    for (const auto &[x, y] : points) {
      xy.push_back(u8(x));
      xy.push_back(u8(y));
    }
    return xy;
  };
  m.def(
      "polygon",
      [](const std::vector<std::pair<long, long>> &points, long color) {
        const std::vector<uint8_t> xy = polygon_points(points);
        LCDdrawpolygon(xy.data(), static_cast<uint8_t>(points.size()), u8(color));
      },
      "points"_a, "color"_a = 1,
      "Draws the closed outline through the points, (x, y) pairs: each to the next, the last "
      "back to the first.");
  m.def(
      "fill_polygon",
      [](const std::vector<std::pair<long, long>> &points, long color) {
        const std::vector<uint8_t> xy = polygon_points(points);
        LCDfillpolygon(xy.data(), static_cast<uint8_t>(points.size()), u8(color));
      },
      "points"_a, "color"_a = 1,
      "Fills the polygon: its outline and every pixel whose centre is inside by the even-odd "
      "rule.");
  // The target's buffer, kept alive while the driver draws into it.
  static py::object *draw_target = new py::object();
  m.def(
      "draw_target",
      [](const py::object &target) {
        if (target.is_none()) {
          LCDsetDrawTarget(nullptr);
          *draw_target = py::none();
          return;
        }
        const py::buffer_info info = py::reinterpret_borrow<py::buffer>(target).request(true);
        if (!PyBuffer_IsContiguous(info.view(), 'C') ||
            static_cast<size_t>(info.size * info.itemsize) < sizeof pcd8544_buffer) {
          throw py::value_error("a draw target is a writable contiguous buffer of 504 bytes");
        }
        *draw_target = target;
        LCDsetDrawTarget(static_cast<uint8_t *>(info.ptr));
      },
      "buffer"_a,
      "Draws into buffer (504 writable bytes in the frame buffer's layout, e.g. a bytearray) "
      "instead of the frame buffer; None goes back to it (LCDsetDrawTarget()).");
  m.def(
      "bias", [](long bias) { LCDsetBias(u8(bias)); }, "bias"_a,
      "The controller's bias system, 0-7 (more is taken as 7; the set-up's is 4), kept through "
      "contrast changes, sleep and set-up.");
  m.def(
      "temperature_coefficient", [](long tc) { LCDsetTemperatureCoefficient(u8(tc)); }, "tc"_a,
      "The controller's temperature coefficient of Vop, 0-3 (more is taken as 3; 0 at start).");

#if PCD8544_PYTHON_EMULATED
  std::atexit(finish_python_on_exit);
  py::module_ emu = m.def_submodule("emulator", "The emulated panel behind the GPIO calls.");
  emu.def("frame", &end_frame,
          "Ends a frame now, as a show() does: live view, PNG, sheet, exit-after count.");
  emu.def("frame_count", &pcd8544_emu_frame_count, "Frames ended so far.");
  emu.def(
      "pixel", [](int x, int y) { return pcd8544_emu_pixel(x, y); }, "x"_a, "y"_a,
      "The glass now: 1 dark, 0 light, -1 off the panel.");
  emu.def(
      "ascii",
      [] {
        std::vector<char> text(PCD8544_EMU_ASCII_SIZE);
        if (pcd8544_emu_ascii(text.data(), text.size()) != 0) {
          throw std::runtime_error("cannot render the glass");
        }
        return std::string(text.data());
      },
      "The glass as 48 lines of 84 characters, '#' dark and '.' light, each ended by '\\n'.");
  emu.def(
      "write_png",
      [](const std::string &path, int scale) {
        std::fflush(stderr);
        if (pcd8544_emu_write_png(path.c_str(), scale) != 0) {
          throw std::runtime_error("cannot write the PNG " + path + " (the reason is on stderr)");
        }
      },
      "path"_a, "scale"_a = 4,
      "Writes the glass as a PNG in the panel's colours, scale (1-64) image pixels per panel "
      "pixel.");
  emu.def("fault_count", &pcd8544_emu_fault_count,
          "Protocol faults recorded since the start (or the last clear_faults()).");
  emu.def(
      "faults",
      [] {
        std::vector<std::string> lines;
        char text[512];
        const uint64_t count = pcd8544_emu_fault_count();
        for (uint64_t i = 0; i < count; i++) {
          if (pcd8544_emu_fault_text(i, text, sizeof text) == 0) lines.emplace_back(text);
        }
        return lines;
      },
      "The recorded protocol faults, one line each.");
  emu.def("clear_faults", &pcd8544_emu_clear_faults, "Forgets the recorded faults.");
#endif
}
