// pcd8544_module.cpp - the driver as the Python extension module
// pcd8544._pcd8544 (the package pcd8544 wraps it).
//
// A thin layer: each function calls one driver function, its numbers reduced
// to the driver's unsigned 8-bit values the way a C caller's conversion does
// (so -3 is column 253, and a shape that runs off the left or top edge wraps
// and is clipped exactly as in C). The frame buffer is the driver's own 504
// bytes, handed out as a writable memoryview without a copy.
//
// The driver's calls are the methods of the class Driver, which
// pcd8544.Display extends with set-up and Pillow images: a driver call is one
// def() here and one line in _pcd8544.pyi. The set-up steps Display
// builds on are plain functions of the module.
//
// The GPIO backend is linked in: the one the build chose for the program
// unless PCD8544_PYTHON_BACKEND names another. With the emulated panel, the
// class Emulator reads the panel's glass, frame count and protocol faults,
// and show() ends a frame as the C program's delay() does.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PCD8544.h"
#include "gpio.h"

#if PCD8544_PYTHON_EMULATED
#include "emulated_panel.h"
#include "pcd8544_emu.h"
#endif

#ifndef PCD8544_PYTHON_BACKEND
#error "the build names the GPIO backend linked in (PCD8544_PYTHON_BACKEND)"
#endif

namespace py = pybind11;
using namespace py::literals;

namespace {

constexpr size_t kBufferBytes = LCDWIDTH * LCDBANKS;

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

// A NUL would silently end a text or a path in the C calls: refused.
void refuse_nul(const std::string &text, const char *what) {
  if (text.find('\0') != std::string::npos) {
    throw py::value_error(std::string(what) + " holds a NUL, which would end it there");
  }
}

// The bytes of a bytes or bytearray object, as they stand.
std::string raw_bytes(const py::object &text) {
  if (py::isinstance<py::bytearray>(text)) {
    return std::string(PyByteArray_AS_STRING(text.ptr()),
                       static_cast<size_t>(PyByteArray_GET_SIZE(text.ptr())));
  }
  return py::bytes(text);
}

// Text as the font's codes. bytes (and bytearray) are codes already. A str
// goes as UTF-8 where the driver decodes UTF-8 (in UTF-8 mode, for the calls
// through LCDwrite()), and otherwise character by character as the code that
// draws it in the font in use (LCDfontCode(): code page 437 in the built-in
// font, Latin-1 in the others), '?' where there is none.
std::string font_codes(const py::object &text, bool through_write = true) {
  std::string codes;
  if (py::isinstance<py::bytes>(text) || py::isinstance<py::bytearray>(text)) {
    codes = raw_bytes(text);
  } else if (!py::isinstance<py::str>(text)) {
    throw py::type_error("text must be str or bytes, not " +
                         std::string(py::str(py::type::of(text).attr("__name__"))));
  } else if (through_write && LCDgetUTF8()) {
    codes = py::bytes(text.attr("encode")("utf-8", "replace"));
  } else if (PyUnicode_IS_ASCII(text.ptr())) {
    // ASCII is its own codes in every font.
    Py_ssize_t size = 0;
    const char *ascii = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
    if (!ascii) throw py::error_already_set();
    codes.assign(ascii, static_cast<size_t>(size));
  } else {
    const Py_ssize_t length = PyUnicode_GetLength(text.ptr());
    codes.reserve(static_cast<size_t>(length));
    for (Py_ssize_t i = 0; i < length; i++) {
      const int16_t code = LCDfontCode(PyUnicode_ReadChar(text.ptr(), i));
      codes += code < 0 ? '?' : static_cast<char>(code);
    }
  }
  refuse_nul(codes, "text");
  return codes;
}

// Text for the UTF-8 calls: a str as UTF-8 ('?' for a lone surrogate, as
// text() replaces what it cannot draw), bytes as they stand (malformed UTF-8
// in them draws replacement glyphs). A NUL is refused, as above.
std::string utf8_text(const py::object &text) {
  std::string bytes;
  if (py::isinstance<py::str>(text)) {
    bytes = py::bytes(text.attr("encode")("utf-8", "replace"));
  } else if (py::isinstance<py::bytes>(text) || py::isinstance<py::bytearray>(text)) {
    bytes = raw_bytes(text);
  } else {
    throw py::type_error("text must be str or bytes, not " +
                         std::string(py::str(py::type::of(text).attr("__name__"))));
  }
  refuse_nul(bytes, "text");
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
using pcd8544::emu::EmulatedPanel;

// The frame that completes the run PCD8544_EMU_EXIT_AFTER asks for ends the
// script with SystemExit(0), as exit(0) ends a C program: finally blocks,
// context managers and atexit functions run, the streams are flushed. The
// emulator ends no frame after that one.
void end_frame() {
  if (EmulatedPanel::instance().end_frame()) {
    PyErr_SetObject(PyExc_SystemExit, py::int_(0).ptr());
    throw py::error_already_set();
  }
}

bool delay_sleeps() { return EmulatedPanel::instance().settings().sleep; }
#else
void end_frame() {}

bool delay_sleeps() { return true; }
#endif

void show() {
  LCDdisplay();
  end_frame();
}

void display_changed() {
  LCDdisplayChanged();
  end_frame();
}

void logo() {
  LCDshowLogo();
  end_frame();
}

// Pillow's mode "1" bytes: rows of ceil(84 / 8) bytes, the most significant
// bit leftmost, a set bit white (a light pixel). Any buffer of that many
// bytes is taken, read through its strides (a reversed or strided view
// included) into a copy of its own first.
void load_image_rows(const py::buffer &rows) {
  constexpr size_t kStride = (LCDWIDTH + 7) / 8;
  constexpr size_t kBytes = kStride * LCDHEIGHT;
  const py::buffer_info info = rows.request();
  if (static_cast<size_t>(info.size * info.itemsize) != kBytes) {
    throw py::value_error("expected " + std::to_string(kBytes) + " bytes");
  }
  uint8_t rows_in[kBytes];
  if (PyBuffer_ToContiguous(rows_in, info.view(), static_cast<Py_ssize_t>(kBytes), 'C') != 0) {
    throw py::error_already_set();
  }
  // Straight into the banded layout: bank b, column x takes rows 8b..8b+7,
  // bit 0 the top one, a set bit dark.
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
}

void bitmap(long x, long y, const py::buffer &data, long w, long h, long color) {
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
  LCDdrawbitmap(u8(x), u8(y), static_cast<const uint8_t *>(info.ptr), u8(w), u8(h), u8(color));
}

#if PCD8544_PYTHON_EMULATED
std::string glass_ascii() {
  std::vector<char> text(PCD8544_EMU_ASCII_SIZE);
  if (pcd8544_emu_ascii(text.data(), text.size()) != 0) {
    throw std::runtime_error("cannot render the glass");
  }
  return std::string(text.data());
}

void write_png(const std::string &path, int scale) {
  refuse_nul(path, "the path");
  std::fflush(stderr);
  if (pcd8544_emu_write_png(path.c_str(), scale) != 0) {
    throw std::runtime_error("cannot write the PNG " + path + " (the reason is on stderr)");
  }
}

std::vector<std::string> faults() {
  std::vector<std::string> lines;
  char text[512];
  const uint64_t count = pcd8544_emu_fault_count();
  for (uint64_t i = 0; i < count; i++) {
    if (pcd8544_emu_fault_text(i, text, sizeof text) == 0) lines.emplace_back(text);
  }
  return lines;
}
#endif

// A polygon's points, (x, y) pairs, as the driver takes them.
std::vector<uint8_t> polygon_points(const std::vector<std::pair<long, long>> &points) {
  if (points.size() > 255) throw py::value_error("a polygon has at most 255 points");
  std::vector<uint8_t> xy;
  for (const auto &[x, y] : points) {
    xy.push_back(u8(x));
    xy.push_back(u8(y));
  }
  return xy;
}

int8_t scroll_step(long v) { return static_cast<int8_t>(v < -128 ? -128 : v > 127 ? 127 : v); }

// The draw target's buffer, kept alive and exported while the driver draws
// into it: the export stops its owner from resizing it (a bytearray would
// otherwise move its memory away from under the driver's pointer). Held on
// the heap and never destroyed, so nothing is released after the
// interpreter has gone.
void draw_target(const py::object &target) {
  static py::buffer_info *held = nullptr;
  if (target.is_none()) {
    LCDsetDrawTarget(nullptr);
    delete held;
    held = nullptr;
    return;
  }
  auto info =
      std::make_unique<py::buffer_info>(py::reinterpret_borrow<py::buffer>(target).request(true));
  if (!PyBuffer_IsContiguous(info->view(), 'C') ||
      static_cast<size_t>(info->size * info->itemsize) < sizeof pcd8544_buffer) {
    throw py::value_error("a draw target is a writable contiguous buffer of 504 bytes");
  }
  LCDsetDrawTarget(static_cast<uint8_t *>(info->ptr));
  delete held;
  held = info.release();
}

// Every Display is a handle on the one driver state, and every
// EmulatedPanel on the one emulated panel: their calls take the handle as
// self and do not look at it.
struct Driver {};
struct Emulator {};

template <typename Self, typename F, typename R, typename... Args>
auto method_of(F call, R (F::*)(Args...) const) {
  return [call](const Self &, Args... args) -> R { return call(args...); };
}

// A call as a method of Self: a function or a lambda, called without self.
template <typename Self, typename R, typename... Args>
auto method(R (*call)(Args...)) {
  return [call](const Self &, Args... args) -> R { return call(args...); };
}
template <typename Self, typename F>
auto method(F call) {
  return method_of<Self>(call, &F::operator());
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
  m.attr("FONTS") = py::make_tuple("small", "text", "digits");
  m.attr("LOGO") = py::bytes(reinterpret_cast<const char *>(pi_logo), sizeof pi_logo);
  m.attr("DISPLAY_BLANK") = LCD_DISPLAY_BLANK;
  m.attr("DISPLAY_NORMAL") = LCD_DISPLAY_NORMAL;
  m.attr("DISPLAY_ALLON") = LCD_DISPLAY_ALLON;
  m.attr("DRAW_NORMAL") = LCD_DRAW_NORMAL;
  m.attr("DRAW_XOR") = LCD_DRAW_XOR;
  m.attr("DISPLAY_INVERSE") = LCD_DISPLAY_INVERSE;

#if PCD8544_PYTHON_EMULATED
  // The panel is made now, while standard error is the script's: the live
  // view looks there for a terminal (set-up catches standard error for the
  // backend's message). It is finished by one of Python's atexit functions,
  // which run at every end of the interpreter, also the one on Ctrl-C, where
  // Python ends the process by SIGINT and C's exit handlers never run. What
  // the script printed goes out first, as it did before C's exit handlers.
  EmulatedPanel::instance();
  py::module_::import("atexit").attr("register")(py::cpp_function([] {
    for (const char *name : {"stdout", "stderr"}) {
      try {
        py::object stream = py::module_::import("sys").attr(name);
        if (!stream.is_none()) stream.attr("flush")();
      } catch (py::error_already_set &) {
        // A stream that cannot be flushed (a closed pipe) must not keep the
        // panel from being finished; Python reports it at its own flush.
      }
    }
    EmulatedPanel::instance().finish();
  }));
#endif

  // ---- Set-up, the frame buffer's bytes, the pause between frames ---------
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
  m.def(
      "buffer",
      [] {
        return py::memoryview::from_memory(static_cast<void *>(pcd8544_buffer), kBufferBytes,
                                           false);
      },
      "The frame buffer itself as a writable memoryview of 504 bytes: 6 banks of 84 column "
      "bytes, bit 0 the top row of its bank, a set bit dark. numpy.frombuffer() shares it.");
  m.def("load_image_rows", &load_image_rows, "rows"_a,
        "Replaces the frame buffer with an 84 x 48 picture given as Pillow's mode \"1\" bytes "
        "(Image.tobytes()), from any buffer of 528 bytes, strided or not.");
  m.def(
      "delay",
      [](double ms) {
        if (delay_sleeps()) py::module_::import("time").attr("sleep")(ms / 1000);
      },
      "ms"_a,
      "Waits ms milliseconds, the pause between two frames (time.sleep()); on the emulated "
      "panel with PCD8544_EMU_NO_SLEEP=1 it returns at once, as the C programs' delay() does. "
      "It ends no frame: show() does.");

  // ---- The driver's calls ------------------------------------------------
  py::class_<Driver> d(m, "Driver",
                       "The driver's calls, as static methods; pcd8544.Display adds set-up and "
                       "Pillow images.");
  d.def(py::init<>());

  d.def("show", method<Driver>(&show),
        "Sends the whole frame buffer to the panel (LCDdisplay()). On the emulated panel "
        "this ends a frame: live view, PCD8544_EMU_PNG, the sheet, "
        "PCD8544_EMU_EXIT_AFTER (SystemExit(0) after its last frame).");
  d.def("display_changed", method<Driver>(&display_changed),
        "Sends only the bytes that differ from what the panel was last sent "
        "(LCDdisplayChanged()); the whole frame after a set-up or a change of mounting. "
        "On the emulated panel this ends a frame, as show() does.");
  d.def("contrast", method<Driver>([](long value) { LCDsetContrast(u8(value)); }), "value"_a,
        "Sets the controller's contrast (Vop), 0-127; more is taken as 127. Takes effect at once.");
  d.def("display_mode", method<Driver>([](long mode) { LCDsetDisplayMode(u8(mode)); }), "mode"_a,
        "Sets the controller's display mode: DISPLAY_BLANK, DISPLAY_NORMAL, DISPLAY_ALLON "
        "or DISPLAY_INVERSE. Takes effect at once; the frame buffer is not touched.");
  d.def("power_down", method<Driver>(&LCDpowerDown),
        "Puts the controller in power-down (the glass goes blank).");
  d.def("power_up", method<Driver>(&LCDpowerUp),
        "Wakes the controller, back in the display mode and contrast in force.");
  d.def("upside_down", method<Driver>([](bool on) { LCDsetUpsideDown(on); }), "on"_a,
        "Turns the picture by 180 degrees as frames are sent (for a panel mounted upside down).");
  d.def("backlight_pin", method<Driver>([](long pin) { LCDsetBacklightPin(u8(pin)); }), "pin"_a,
        "Names the pin that drives the backlight and makes it an output.");
  d.def("backlight", method<Driver>([](bool on) { LCDsetBacklight(on); }), "on"_a,
        "Switches the backlight (nothing without a backlight pin).");
  d.def("backlight_active_low", method<Driver>([](bool on) { LCDsetBacklightActiveLow(on); }),
        "on"_a,
        "For boards whose backlight lights when its pin is low: backlight(True) then drives it "
        "low.");

  // Frame buffer
  d.def("clear", method<Driver>(&LCDclear),
        "Clears the frame buffer (all light) and homes the text cursor. Sends nothing.");
  d.def("pixel",
        method<Driver>([](long x, long y, long color) { LCDsetPixel(u8(x), u8(y), u8(color)); }),
        "x"_a, "y"_a, "color"_a = 1,
        "Sets (color 1) or clears (color 0) one pixel; off the panel: nothing.");
  d.def("get_pixel",
        method<Driver>([](long x, long y) { return static_cast<int>(LCDgetPixel(u8(x), u8(y))); }),
        "x"_a, "y"_a, "The frame buffer's pixel: 1 dark, 0 light (and 0 off the panel).");

  // Text
  d.def("text", method<Driver>([](long x, long y, const py::object &text) {
          LCDdrawstring(u8(x), u8(y), font_codes(text).c_str());
        }),
        "x"_a, "y"_a, "text"_a,
        "Draws text with its first cell's top-left pixel at (x, y) (LCDdrawstring()): 6 x 8 "
        "cells, wrapping at the right edge, '\\n' starting a new line. A str is drawn in code "
        "page 437's characters ('?' for any other); bytes are the font's codes as they stand.");
  d.def("write", method<Driver>([](const py::object &text) {
          for (char c : font_codes(text)) LCDwrite(static_cast<uint8_t>(c));
        }),
        "text"_a, "Draws text at the text cursor and moves it on (LCDwrite() per code).");
  d.def("char", method<Driver>([](long x, long y, const py::object &c) {
          LCDdrawchar(u8(x), u8(y), font_code(c));
        }),
        "x"_a, "y"_a, "c"_a,
        "Draws one 6 x 8 cell at (x, y) (LCDdrawchar()): a one-character str or a font code. A "
        "cell past column 78 or below row 47 is not drawn.");
  d.def("cursor", method<Driver>([](long x, long y) { LCDsetCursor(u8(x), u8(y)); }), "x"_a, "y"_a,
        "Places the text cursor for write().");
  d.def("text_color", method<Driver>([](long color) { LCDsetTextColor(u8(color)); }), "color"_a,
        "Text colour: 1 dark ink on light cells (as init() sets), 0 light ink on dark cells.");
  d.def("text_size", method<Driver>([](long size) { LCDsetTextSize(u8(size)); }), "size"_a,
        "Text size, 1-4 (0 is taken as 1, more as 4): each pixel of a cell drawn as a size x size "
        "block, the cursor moving by the larger cell.");

  // Fonts and UTF-8 text
  d.def("set_font", method<Driver>([](const py::object &name) { LCDsetFont(font_named(name)); }),
        "name"_a = py::none(),
        "Chooses the font of the text calls (LCDsetFont()): one of FONTS (\"small\" 4 x 6, "
        "\"text\" proportional 11 rows a line, \"digits\" 12 x 24), or None for the built-in "
        "6 x 8 font. With a font, char(), text() and write() take a str as Latin-1 ('?' for "
        "other characters) and bytes as Latin-1 code points; text_utf8() takes any text.");
  d.def("text_utf8", method<Driver>([](long x, long y, const py::object &text) {
          LCDdrawstringUTF8(u8(x), u8(y), utf8_text(text).c_str());
        }),
        "x"_a, "y"_a, "text"_a,
        "Draws text as UTF-8 at (x, y) in the font in use (LCDdrawstringUTF8()). With the "
        "built-in font characters show as their code page 437 glyphs; a character the font "
        "lacks, and malformed UTF-8 in bytes, draw one replacement glyph each.");
  d.def("utf8_mode", method<Driver>([](bool on) { LCDsetUTF8(on ? 1 : 0); }), "on"_a,
        "UTF-8 mode for write() and text() (LCDsetUTF8()): their bytes are decoded as "
        "UTF-8, a sequence gathered across calls; a str goes as UTF-8.");
  d.def("text_width", method<Driver>([](const py::object &text) {
          return LCDtextWidth(utf8_text(text).c_str());
        }),
        "text"_a,
        "The width in columns of the text's widest line in the font and size in use "
        "(LCDtextWidth()): the sum of its cells' advances.");
  d.def("text_height", method<Driver>([](const py::object &text) {
          return LCDtextHeight(utf8_text(text).c_str());
        }),
        "text"_a,
        "The text's height in rows (LCDtextHeight()): its lines (one more than its newlines) "
        "times the line height, in the font and size in use.");

  // Shapes
  d.def("line", method<Driver>([](long x0, long y0, long x1, long y1, long color) {
          LCDdrawline(u8(x0), u8(y0), u8(x1), u8(y1), u8(color));
        }),
        "x0"_a, "y0"_a, "x1"_a, "y1"_a, "color"_a = 1,
        "Draws the line from (x0, y0) to (x1, y1), both ends included.");
  d.def("rect", method<Driver>([](long x, long y, long w, long h, long color) {
          LCDdrawrect(u8(x), u8(y), u8(w), u8(h), u8(color));
        }),
        "x"_a, "y"_a, "w"_a, "h"_a, "color"_a = 1,
        "Draws the outline of the w x h rectangle whose top-left pixel is (x, y).");
  d.def("fill_rect", method<Driver>([](long x, long y, long w, long h, long color) {
          LCDfillrect(u8(x), u8(y), u8(w), u8(h), u8(color));
        }),
        "x"_a, "y"_a, "w"_a, "h"_a, "color"_a = 1,
        "Fills the w x h rectangle whose top-left pixel is (x, y).");
  d.def("circle", method<Driver>([](long x0, long y0, long r, long color) {
          LCDdrawcircle(u8(x0), u8(y0), u8(r), u8(color));
        }),
        "x0"_a, "y0"_a, "r"_a, "color"_a = 1,
        "Draws the outline of the circle of radius r around (x0, y0).");
  d.def("fill_circle", method<Driver>([](long x0, long y0, long r, long color) {
          LCDfillcircle(u8(x0), u8(y0), u8(r), u8(color));
        }),
        "x0"_a, "y0"_a, "r"_a, "color"_a = 1, "Draws the disc of radius r around (x0, y0).");
  d.def("hline", method<Driver>([](long x, long y, long w, long color) {
          LCDdrawhline(u8(x), u8(y), u8(w), u8(color));
        }),
        "x"_a, "y"_a, "w"_a, "color"_a = 1,
        "Draws the horizontal line of w pixels from (x, y) to the right (LCDdrawhline()).");
  d.def("vline", method<Driver>([](long x, long y, long h, long color) {
          LCDdrawvline(u8(x), u8(y), u8(h), u8(color));
        }),
        "x"_a, "y"_a, "h"_a, "color"_a = 1,
        "Draws the vertical line of h pixels from (x, y) down (LCDdrawvline()).");
  d.def("triangle",
        method<Driver>([](long x0, long y0, long x1, long y1, long x2, long y2, long color) {
          LCDdrawtriangle(u8(x0), u8(y0), u8(x1), u8(y1), u8(x2), u8(y2), u8(color));
        }),
        "x0"_a, "y0"_a, "x1"_a, "y1"_a, "x2"_a, "y2"_a, "color"_a = 1,
        "Draws the outline of the triangle (x0, y0), (x1, y1), (x2, y2): its three lines.");
  d.def("fill_triangle",
        method<Driver>([](long x0, long y0, long x1, long y1, long x2, long y2, long color) {
          LCDfilltriangle(u8(x0), u8(y0), u8(x1), u8(y1), u8(x2), u8(y2), u8(color));
        }),
        "x0"_a, "y0"_a, "x1"_a, "y1"_a, "x2"_a, "y2"_a, "color"_a = 1,
        "Fills the triangle: in every row, from its outline's leftmost to its rightmost pixel.");
  d.def("round_rect", method<Driver>([](long x, long y, long w, long h, long r, long color) {
          LCDdrawroundrect(u8(x), u8(y), u8(w), u8(h), u8(r), u8(color));
        }),
        "x"_a, "y"_a, "w"_a, "h"_a, "r"_a, "color"_a = 1,
        "Draws the outline of the w x h rectangle at (x, y) with corners of radius r, cut to "
        "(min(w, h) - 1) // 2.");
  d.def("fill_round_rect", method<Driver>([](long x, long y, long w, long h, long r, long color) {
          LCDfillroundrect(u8(x), u8(y), u8(w), u8(h), u8(r), u8(color));
        }),
        "x"_a, "y"_a, "w"_a, "h"_a, "r"_a, "color"_a = 1,
        "Fills the w x h rectangle at (x, y) with corners of radius r, cut as for round_rect().");
  d.def("ellipse", method<Driver>([](long x0, long y0, long rx, long ry, long color) {
          LCDdrawellipse(u8(x0), u8(y0), u8(rx), u8(ry), u8(color));
        }),
        "x0"_a, "y0"_a, "rx"_a, "ry"_a, "color"_a = 1,
        "Draws the outline of the ellipse with radii rx (across) and ry (down) around (x0, y0).");
  d.def("fill_ellipse", method<Driver>([](long x0, long y0, long rx, long ry, long color) {
          LCDfillellipse(u8(x0), u8(y0), u8(rx), u8(ry), u8(color));
        }),
        "x0"_a, "y0"_a, "rx"_a, "ry"_a, "color"_a = 1,
        "Fills the ellipse with radii rx and ry around (x0, y0).");

  // Polygons; rotation, XOR mode, the clip window, scrolling, the draw
  // target; bias and temperature coefficient
  d.def("polygon", method<Driver>([](const std::vector<std::pair<long, long>> &points, long color) {
          const std::vector<uint8_t> xy = polygon_points(points);
          LCDdrawpolygon(xy.data(), static_cast<uint8_t>(points.size()), u8(color));
        }),
        "points"_a, "color"_a = 1,
        "Draws the closed outline through the points, (x, y) pairs: each to the next, the last "
        "back to the first (at most 255).");
  d.def("fill_polygon",
        method<Driver>([](const std::vector<std::pair<long, long>> &points, long color) {
          const std::vector<uint8_t> xy = polygon_points(points);
          LCDfillpolygon(xy.data(), static_cast<uint8_t>(points.size()), u8(color));
        }),
        "points"_a, "color"_a = 1,
        "Fills the polygon: its outline and every pixel whose centre is inside by the even-odd "
        "rule.");
  d.def("rotation", method<Driver>([](long turns) { LCDsetRotation(u8(turns)); }), "turns"_a,
        "Quarter turns clockwise, 0-3 (LCDsetRotation()): drawing, get_pixel(), text wrapping "
        "and the clip window then work on the turned panel (48 x 84 for 1 and 3).");
  d.def("width", method<Driver>(&LCDwidth),
        "The turned panel's width: 84, or 48 turned by one or three.");
  d.def("height", method<Driver>(&LCDheight),
        "The turned panel's height: 48, or 84 turned by one or three.");
  d.def("draw_mode", method<Driver>([](long mode) { LCDsetDrawMode(u8(mode)); }), "mode"_a,
        "DRAW_NORMAL, or DRAW_XOR: every pixel a call draws is flipped once, whatever the "
        "colour (text flips its ink only).");
  d.def("clip", method<Driver>([](long x0, long y0, long x1, long y1) {
          LCDsetClipWindow(u8(x0), u8(y0), u8(x1), u8(y1));
        }),
        "x0"_a, "y0"_a, "x1"_a, "y1"_a,
        "Confines drawing to columns x0-x1 and rows y0-y1, both included, in the turned "
        "coordinates (LCDsetClipWindow()).");
  d.def("reset_clip", method<Driver>(&LCDresetClipWindow),
        "The clip window back to the whole panel.");
  d.def("scroll",
        method<Driver>([](long dx, long dy) { LCDscroll(scroll_step(dx), scroll_step(dy)); }),
        "dx"_a, "dy"_a = 0,
        "Moves the content within the clip window dx columns right and dy rows down (negative: "
        "left, up; each held to -128..127), clearing what is uncovered.");
  d.def("draw_target", method<Driver>(&draw_target), "buffer"_a,
        "Draws into buffer (504 writable bytes in the frame buffer's layout, e.g. a bytearray) "
        "instead of the frame buffer; None goes back to it (LCDsetDrawTarget()).");
  d.def("bias", method<Driver>([](long bias) { LCDsetBias(u8(bias)); }), "bias"_a,
        "The controller's bias system, 0-7 (more is taken as 7; the set-up's is 4), kept "
        "through contrast changes, sleep and set-up.");
  d.def("temperature_coefficient",
        method<Driver>([](long tc) { LCDsetTemperatureCoefficient(u8(tc)); }), "tc"_a,
        "The controller's temperature coefficient of Vop, 0-3 (more is taken as 3; 0 at "
        "start).");

  // Bitmaps and logo
  d.def("bitmap", method<Driver>(&bitmap), "x"_a, "y"_a, "data"_a, "w"_a, "h"_a, "color"_a = 1,
        "Draws a w x h bitmap with its top-left pixel at (x, y): banded bytes like the "
        "frame buffer's, w * ceil(h / 8) of them (img2bitmap writes such tables). Set "
        "bits are drawn in color, clear bits leave the frame buffer as it is.");
  d.def("logo", method<Driver>(&logo),
        "Replaces the frame buffer with the built-in logo and sends it (LCDshowLogo()); a "
        "frame, as show() is.");

  // ---- The emulated panel ------------------------------------------------
  py::class_<Emulator> e(m, "Emulator",
                         "The emulated panel behind the GPIO calls, as static methods (none "
                         "with a real backend); pcd8544.EmulatedPanel adds Pillow images.");
  e.def(py::init<>());
#if PCD8544_PYTHON_EMULATED
  e.def("frame", method<Emulator>(&end_frame),
        "Ends a frame now, as a show() does: live view, PNG, sheet, exit-after count.");
  e.def("frame_count", method<Emulator>(&pcd8544_emu_frame_count), "Frames ended so far.");
  e.def("pixel", method<Emulator>([](int x, int y) { return pcd8544_emu_pixel(x, y); }), "x"_a,
        "y"_a, "The glass now: 1 dark, 0 light, -1 off the panel.");
  e.def("ascii", method<Emulator>(&glass_ascii),
        "The glass as 48 lines of 84 characters, '#' dark and '.' light, each ended by "
        "'\\n'.");
  e.def("write_png", method<Emulator>(&write_png), "path"_a, "scale"_a = 4,
        "Writes the glass as a PNG in the panel's colours, scale (1-64) image pixels per "
        "panel pixel.");
  e.def("fault_count", method<Emulator>(&pcd8544_emu_fault_count),
        "Protocol faults recorded since the start (or the last clear_faults()).");
  e.def("faults", method<Emulator>(&faults), "The recorded protocol faults, one line each.");
  e.def("clear_faults", method<Emulator>(&pcd8544_emu_clear_faults),
        "Forgets the recorded faults.");
#endif
}
