// emulated_settings.h - the settings of the emulated panel, read from the
// environment (the emulator stands in for hardware; the program itself reads
// none). Kept apart from the panel so that the parsing can be tested alone.
//
//   PCD8544_EMU_VIEW=auto|always|never   live view on standard error
//   PCD8544_EMU_PNG=path                 the glass as PNG at each frame;
//                                        one %d-style conversion numbers it
//   PCD8544_EMU_SHEET=path[:columns]     every frame so far on one PNG sheet
//   PCD8544_EMU_GIF=path                 the run as an animated GIF, each
//                                        picture held for the time delay()
//                                        was asked to wait while it showed
//   PCD8544_EMU_SCALE=n                  PNG and GIF pixels per panel pixel, 1-16
//   PCD8544_EMU_PINS=sclk,din,dc,cs,rst  the wiring, default 0,1,2,3,4
//   PCD8544_EMU_EXIT_AFTER=N             exit(0) after the Nth delay()
//   PCD8544_EMU_NO_SLEEP=1               delay() does not sleep
//
// A variable that is unset or empty keeps its default.
#ifndef PCD8544_EMULATED_SETTINGS_H
#define PCD8544_EMULATED_SETTINGS_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pcd8544::emu {

// Pins of the GPIO library's numbering, one per panel line.
struct EmulatedPins {
  int sclk = 0, din = 1, dc = 2, cs = 3, rst = 4;
  bool operator==(const EmulatedPins &) const = default;
};

enum class ViewSetting : uint8_t {
  kAuto,    // only when standard error is a terminal
  kAlways,  // on a terminal live, otherwise one plain picture per frame
  kNever,
};

struct SheetSetting {
  std::string path;
  int columns = 4;
  bool operator==(const SheetSetting &) const = default;
};

struct EmulatedSettings {
  ViewSetting view = ViewSetting::kAuto;
  std::string png;                    // empty: no PNG per frame
  std::optional<SheetSetting> sheet;  // none: no sheet
  std::string gif;                    // empty: no GIF
  int scale = 4;
  EmulatedPins pins;
  uint64_t exit_after = 0;  // 0: run on
  bool sleep = true;
};

// Each parser takes the variable's text and returns the value, or nothing
// with *error set to one line that names the variable and what it expects.
std::optional<ViewSetting> parse_view(std::string_view text, std::string *error);
std::optional<EmulatedPins> parse_pins(std::string_view text, std::string *error);
std::optional<SheetSetting> parse_sheet(std::string_view text, std::string *error);
std::optional<int> parse_scale(std::string_view text, std::string *error);
std::optional<uint64_t> parse_exit_after(std::string_view text, std::string *error);
std::optional<bool> parse_no_sleep(std::string_view text, std::string *error);

// All settings, from a lookup that returns a variable's value or null.
// Stops at the first invalid one.
std::optional<EmulatedSettings> read_settings(const char *(*lookup)(const char *name),
                                              std::string *error);

// Whether a PNG path is a frame-numbering pattern: exactly one integer
// conversion (%d, %i or %u, with an optional 0 flag and a width up to 99),
// any other '%' written as "%%". Anything else is a plain path.
bool is_frame_pattern(std::string_view path);

// The file for a frame: the pattern with its conversion replaced by the
// frame number and "%%" by '%'; a plain path as it stands.
std::string frame_path(std::string_view path, uint64_t frame);

// The same into a buffer, NUL-terminated, allocating nothing; false when it
// does not fit.
bool frame_path(std::string_view path, uint64_t frame, char *out, size_t size);

}  // namespace pcd8544::emu

#endif  // PCD8544_EMULATED_SETTINGS_H
