// pcd8544_emulator.h - a pin-level model of the PCD8544 LCD controller.
//
// Fed only by the levels of its five input lines, as the panel would be, it
// keeps the controller's state and display memory as the datasheet describes
// them, counts what happened, records the protocol faults a real panel would
// punish silently, and can be told to misbehave (a stuck line). What the
// glass shows is rendered as ASCII art (tests), Unicode blocks or Braille (a
// terminal) or PNG.
#ifndef PCD8544_EMULATOR_H
#define PCD8544_EMULATOR_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pcd8544::emu {

inline constexpr int kWidth = 84;
inline constexpr int kHeight = 48;
inline constexpr int kBanks = 6;

// The controller's inputs (datasheet names in comments).
enum class Line : uint8_t {
  kSce,   // SCE, chip enable, active low
  kDc,    // D/C, data (high) or command (low), read with the eighth bit
  kSclk,  // SCLK, SDIN is sampled on each rising edge
  kSdin,  // SDIN, serial data, bit 7 first
  kRes,   // RES, reset, active low
};

// Display control D E.
enum class DisplayMode : uint8_t { kBlank, kNormal, kAllOn, kInverse };

// Faults a real panel would not report, each recorded as it happens, with
// two rules of the model's own where the datasheet is silent:
// - kNoReset is recorded once, for the first byte before the first reset;
//   the bytes are decoded all the same, from the reset state.
// - An out-of-range Set X or Set Y is held as sent. A data byte written at
//   such an address is lost (one more fault), and the address then advances
//   as from the last column or bank, which brings it back onto the panel.
enum class FaultKind : uint8_t {
  kNoReset,              // a byte arrived before any reset pulse
  kByteCutShort,         // SCE rose or RES fell with 1-7 bits of a byte shifted in
  kReservedInstruction,  // a command reserved or undefined in the current set; no effect
  kXOutOfRange,          // Set X address above 83, or data written there
  kYOutOfRange,          // Set Y address above 5, or data written there
  kSpiChipEnableHigh,    // an SPI byte clocked while SCE was high: the chip ignored it
  kSpiTooFast,           // an SPI transfer clocked above 4.0 Mbit/s (its bytes taken all the same)
};

// The kind as a few words ("byte cut short"), as Fault::describe() says it.
const char *fault_kind_name(FaultKind kind);

struct Fault {
  FaultKind kind;
  uint64_t byte_index;           // number of whole bytes received before the fault
  uint8_t value;                 // the byte concerned (the partial bits for kByteCutShort)
  std::string describe() const;  // one line, for test failure messages
};

// One byte as the controller received it.
struct ReceivedByte {
  bool data;  // D/C high at the eighth bit
  uint8_t value;
  bool operator==(const ReceivedByte &) const = default;
};

struct Counters {
  uint64_t rising_edges = 0;  // SCLK rising edges while SCE was low (and RES high)
  uint64_t bytes = 0;         // whole bytes received
  uint64_t commands = 0;
  uint64_t data_bytes = 0;
  uint64_t resets = 0;         // RES falling edges
  uint64_t dropped_bits = 0;   // bits of bytes cut short
  uint64_t spi_transfers = 0;  // spi_transfer() calls
  uint64_t spi_bytes = 0;      // bytes that came in whole, by spi_byte() or spi_transfer()
};

// The serial interface's limit: 4.0 Mbit/s.
inline constexpr uint32_t kMaxClockHz = 4000000;

class Controller {
 public:
  // Power-on: every line high but SCLK and SDIN, the chip in its reset state
  // but not yet reset (the datasheet requires a reset pulse after power-on),
  // and display memory filled with a fixed noise pattern, since its content
  // is undefined until written.
  Controller();

  // Sets one input line. Edges act at once: a rising SCLK with SCE low shifts
  // in SDIN; SCE rising drops a partial byte; RES low resets the chip.
  void set_line(Line line, bool level);
  bool line(Line line) const;

  // Forces a line to a level, whatever set_line() asks, until released; the
  // level takes effect at once, edges included. On release the line goes to
  // the level set_line() last asked for.
  void inject_stuck(Line line, bool level);
  void release(Line line);

  // SPI entry, for a host SPI controller that shifts out whole bytes (mode 0,
  // bit 7 first) rather than lines set one by one: the byte arrives as if its
  // eight bits had been clocked in, D/C at the level `data` for the eighth.
  // SCE must be low (the caller drives it, as the SPI controller drives its
  // chip-enable): a byte sent with SCE high is ignored and recorded as
  // kSpiChipEnableHigh; with RES low the chip is in reset and ignores it.
  // Bits of a bit-banged byte still in the shift register are dropped first
  // (kByteCutShort). speed_hz is the clock the byte came at, 0 if unknown;
  // above kMaxClockHz it is recorded as kSpiTooFast.
  void spi_byte(bool data, uint8_t value, uint32_t speed_hz = 0);

  // One transfer of the SPI controller: SCE low, the bytes with D/C as the
  // line stands, SCE high again (its idle level). A too fast clock is
  // recorded once per transfer.
  void spi_transfer(const uint8_t *bytes, size_t count, uint32_t speed_hz = 0);

  // Controller state.
  bool powered_down() const { return power_down_; }
  bool vertical_addressing() const { return vertical_; }
  bool extended_set() const { return extended_; }
  DisplayMode display_mode() const { return mode_; }
  uint8_t x_address() const { return x_; }
  uint8_t y_address() const { return y_; }
  uint8_t temperature_coefficient() const { return tc_; }
  uint8_t bias() const { return bias_; }
  uint8_t vop() const { return vop_; }
  bool has_been_reset() const { return reset_seen_; }

  // Display memory, 6 banks of 84 column bytes, bit 0 the top row of a bank.
  const std::array<uint8_t, kWidth * kBanks> &memory() const { return memory_; }
  bool memory_bit(int x, int y) const;

  // What the glass shows at (x, y): true for a dark pixel. Nothing shows
  // while powered down, blank, or with Vop 0; all-on shows every pixel dark;
  // inverse shows memory inverted.
  bool glass_pixel(int x, int y) const;
  // Whether the glass shows anything at all (active, Vop > 0, not blank).
  bool glass_lit() const;
  // How dark the glass looks, 0 (the backlight shows through) to 255 (fully
  // dark): ink for a dark pixel, haze for a light one. A rough visual model
  // of the operating voltage, not a datasheet curve: crisp at the driver's
  // bias 4 and Vop 45, fading below, greying above, until near Vop 127 light
  // and dark look alike. Both are 0 when the glass shows nothing.
  uint8_t glass_ink() const;
  uint8_t glass_haze() const;

  const std::vector<Fault> &faults() const { return faults_; }
  void clear_faults() { faults_.clear(); }

  const Counters &counters() const { return counters_; }

  // The last whole bytes received (kReceivedKept at most, so that a long
  // run holds flat memory), oldest first, since the last clear_received().
  // counters().bytes counts them all.
  static constexpr size_t kReceivedKept = 8192;
  std::vector<ReceivedByte> received() const;
  void clear_received() { received_count_ = 0; }

 private:
  void apply(Line line, bool level);
  void clock_in_bit();
  void drop_partial_byte();
  void reset_state();
  void take_byte(bool data, uint8_t value);
  void command(uint8_t value);
  void write_memory(uint8_t value);
  void fault(FaultKind kind, uint8_t value);

  std::array<bool, 5> level_{};      // what the chip sees
  std::array<bool, 5> requested_{};  // what set_line() last asked for
  std::array<std::optional<bool>, 5> stuck_{};
  uint8_t shift_ = 0;
  uint8_t bit_count_ = 0;

  bool power_down_ = true, vertical_ = false, extended_ = false;
  DisplayMode mode_ = DisplayMode::kBlank;
  uint8_t x_ = 0, y_ = 0, tc_ = 0, bias_ = 0, vop_ = 0;
  bool reset_seen_ = false;
  bool no_reset_reported_ = false;

  std::array<uint8_t, kWidth * kBanks> memory_{};
  std::vector<Fault> faults_;
  Counters counters_;
  std::array<ReceivedByte, kReceivedKept> received_{};  // a ring
  size_t received_next_ = 0;                            // where the next byte goes
  size_t received_count_ = 0;                           // kept, up to kReceivedKept
};

// A snapshot of the glass: dark[y * kWidth + x] for each pixel, whether it
// showed anything at all, and how dark its dark and light pixels looked
// (Controller::glass_ink() and glass_haze()).
struct Glass {
  std::array<bool, kWidth * kHeight> dark{};
  bool lit = false;
  uint8_t ink = 255;
  uint8_t haze = 0;
  bool operator==(const Glass &) const = default;
};
Glass glass(const Controller &panel);

// The same into an existing snapshot, allocating nothing.
void capture_glass(const Controller &panel, Glass &into);

// The glass as 48 lines of 84 characters, each ended by '\n'.
std::string render_ascii(const Controller &panel, char dark = '#', char light = '.');

// The glass as Unicode half blocks (two pixel rows per character), framed,
// for a terminal: 24 text rows of 84 cells, plus the frame.
std::string render_unicode(const Controller &panel);

// The glass as Braille cells (2 x 4 pixels per character), framed: 12 text
// rows of 42 cells, plus the frame, for a smaller terminal.
inline constexpr int kBrailleWidth = kWidth / 2;
inline constexpr int kBrailleHeight = kHeight / 4;
std::string render_braille(const Controller &panel);

// The same two, appended to out (no allocation once out has the room).
void append_half_blocks(const Controller &panel, std::string &out);
void append_braille(const Controller &panel, std::string &out);

// Writes the glass as a PNG of 84 x 48 cells of scale x scale pixels (scale
// 1-64), in the colours of a green-backlit panel: dark pixels grey-blue, with
// a thin lighter seam between them from scale 4 up. Ink and haze blend the
// two colours, so the contrast shows. The file is written beside path and
// renamed into place (see capture.h). Returns false and fills *error with
// one line on failure.
bool write_png(const Controller &panel, const std::string &path, int scale = 4,
               std::string *error = nullptr);

// Writes several glass snapshots as one PNG: a grid of the given number of
// columns, filled row by row, with a bezel-grey gap of 2 x scale pixels
// around and between the frames. Returns
// false and fills *error on failure (no frames, bad columns or scale, or the
// file cannot be written).
bool write_png_sheet(const std::vector<Glass> &frames, const std::string &path, int columns = 4,
                     int scale = 4, std::string *error = nullptr);

}  // namespace pcd8544::emu

#endif  // PCD8544_EMULATOR_H
