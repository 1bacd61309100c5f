// core.cpp - the PCD8544 driver's core: the frame buffer and the state of
// the panel, the set-up both links share, contrast, bias and temperature
// coefficient, mounting, the transfer of a frame and of what changed,
// display modes, power and the backlight.
//
// Reads top to bottom like the hardware. Procedural on purpose: file-level
// state, no classes, no allocation, C linkage for every public name. The
// link in force moves the bytes (link_bitbang.cpp, link_spi.cpp); the
// drawing calls live in text.cpp, shapes.cpp and bitmaps.cpp, over the
// drawing state and pixel access of canvas.cpp.
#include <string.h>

#include "pcd8544_private.h"

// ---- Controller instructions (PCD8544 datasheet, instruction set) ---------

// Function set, both sets: 0 0 1 0 0 PD V H
//   PD 1 power-down / 0 active; V 1 vertical / 0 horizontal addressing;
//   H 1 extended / 0 basic instruction set.
#define PCD8544_FUNCTIONSET 0x20
#define PCD8544_POWERDOWN 0x04
#define PCD8544_VADDRESSING 0x02
#define PCD8544_EXTENDEDINSTRUCTION 0x01

// Display control, basic set (H = 0): 0 0 0 0 1 D 0 E
//   D E = 0 0 blank, 1 0 normal, 0 1 all segments on, 1 1 inverse video.
#define PCD8544_DISPLAYCONTROL 0x08
#define PCD8544_DISPLAYBLANK 0x00
#define PCD8544_DISPLAYNORMAL 0x04
#define PCD8544_DISPLAYALLON 0x01
#define PCD8544_DISPLAYINVERTED 0x05

// Set Y address of RAM, basic set: 0 1 0 0 0 Y2 Y1 Y0 (bank 0-5).
#define PCD8544_SETYADDR 0x40
// Set X address of RAM, basic set: 1 X6..X0 (column 0-83).
#define PCD8544_SETXADDR 0x80

// Temperature control, extended set (H = 1): 0 0 0 0 0 1 TC1 TC0.
#define PCD8544_SETTEMPCOEFF 0x04
#define PCD8544_TEMPCOEFF_MAX 3
// Bias system, extended set: 0 0 0 1 0 BS2 BS1 BS0.
#define PCD8544_SETBIAS 0x10
#define PCD8544_BIAS_MAX 7
// Set Vop, extended set: 1 Vop6..Vop0, the LCD operating voltage (contrast).
#define PCD8544_SETVOP 0x80
#define PCD8544_VOP_MAX 127

// Bias 4 (BS2 BS1 BS0 = 1 0 0, n = 3), the set-up's bias since the first
// version. The datasheet's table of bias systems pairs the panel's 1:48
// multiplex rate with n = 4 (BS 0 1 1, LCDsetBias(3)); a panel that shows
// no contrast, or all black, at any Vop may want that one.
#define PCD8544_BIAS_DEFAULT 0x04

// Reset pulse: the datasheet asks for a low pulse of at least 100 ns within
// 30 ms of power-on; 500 delay units (4,000,000 decrements) is generous.
#define RESET_PULSE_UNITS 500u

// ---- Stored state --------------------------------------------------------

int8_t pcd8544_dc, pcd8544_rst;

// Frame buffer: the controller's display memory layout (see PCD8544.h).
uint8_t pcd8544_buffer[BUFFER_BYTES];

// The controller settings in force, for LCDpowerUp(): the contrast (Vop) last
// sent, the display mode (LCD_DISPLAY_*) last set, and whether LCDpowerDown()
// has put the chip to sleep since.
static uint8_t contrast_in_force, display_mode_in_force;
static bool powered_down;

// The bias system and temperature coefficient in force: the set-up's own
// (bias 4, and the coefficient the chip resets to) until changed. Kept
// through every set-up, as the panel they suit stays the same.
#define DEFAULT_TEMPERATURE_COEFFICIENT 0
static uint8_t bias_in_force = PCD8544_BIAS_DEFAULT;
static uint8_t tc_in_force = DEFAULT_TEMPERATURE_COEFFICIENT;

// Mounting: the frame goes out rotated by 180 degrees.
static bool upside_down;

// What the panel's display memory holds, as far as the driver knows: the
// bytes last sent, in the controller's order (rotated when upside down).
// Not known until a whole frame has gone out since the last set-up.
static uint8_t panel_memory[BUFFER_BYTES];
static bool panel_memory_known;

// The backlight LED's pin, once LCDsetBacklightPin() has named one, and the
// level that lights it.
static int8_t _bl;
static bool backlight_given, backlight_active_low;

// The link in force: bit-banged until LCDInitSPI() succeeds.
static const link_ops *active_link = &pcd8544_bitbang_link;

// ---- Test probe ----------------------------------------------------------

#ifdef PCD8544_PROBE
uint64_t pcd8544_probe_decrements;
void (*pcd8544_probe_on_extent)(uint8_t, uint8_t, uint8_t, uint8_t);
void (*pcd8544_probe_on_setpixel)(uint8_t, uint8_t, uint8_t);
#endif

// ---- Sending ----------------------------------------------------------------

static void send_commands(const uint8_t *bytes, size_t count) {
  active_link->write(0, bytes, count);
}

void pcd8544_forget_panel_memory(void) { panel_memory_known = false; }

void LCDcommand(uint8_t c) { send_commands(&c, 1); }

void LCDdata(uint8_t c) {
  panel_memory_known = false;
  active_link->write(1, &c, 1);
}

// ---- Set-up -----------------------------------------------------------------

void pcd8544_take_link(const link_ops *chosen) { active_link = chosen; }

void pcd8544_reset_and_configure(uint8_t contrast) {
  // Reset pulse: RES must go low after power-on before the chip takes any
  // instruction; it leaves the controller powered down with Vop 0.
  digitalWrite(pcd8544_rst, 0);
  _delay_ms(RESET_PULSE_UNITS);
  digitalWrite(pcd8544_rst, 1);

  if (contrast > PCD8544_VOP_MAX) contrast = PCD8544_VOP_MAX;
  contrast_in_force = contrast;
  display_mode_in_force = LCD_DISPLAY_NORMAL;
  powered_down = false;
  // The memory survives a reset, but a fresh set-up may face a fresh panel.
  panel_memory_known = false;

  uint8_t configuration[6];
  size_t n = 0;
  // Chip active, horizontal addressing, extended instruction set.
  configuration[n++] = PCD8544_FUNCTIONSET | PCD8544_EXTENDEDINSTRUCTION;
  // Bias system (4 unless LCDsetBias() said otherwise).
  configuration[n++] = static_cast<uint8_t>(PCD8544_SETBIAS | bias_in_force);
  // Temperature control, only when not the 0 the reset left.
  if (tc_in_force != DEFAULT_TEMPERATURE_COEFFICIENT)
    configuration[n++] = static_cast<uint8_t>(PCD8544_SETTEMPCOEFF | tc_in_force);
  // Operating voltage, which sets the contrast.
  configuration[n++] = static_cast<uint8_t>(PCD8544_SETVOP | contrast);
  // Back to the basic instruction set, where the addresses live.
  configuration[n++] = PCD8544_FUNCTIONSET;
  // Normal display mode: a set memory bit is a dark pixel.
  configuration[n++] = PCD8544_DISPLAYCONTROL | PCD8544_DISPLAYNORMAL;
  send_commands(configuration, n);

  updateBoundingBox(0, 0, LCDWIDTH - 1, LCDHEIGHT - 1);
}

// Set Vop lives in the extended set; the basic set, where LCDdisplay() sends
// its addresses, is restored before returning.
// A chip put to sleep by LCDpowerDown() stays asleep: PD is kept set in both
// Function set bytes, and the new Vop shows on waking.
void LCDsetContrast(uint8_t val) {
  if (val > PCD8544_VOP_MAX) val = PCD8544_VOP_MAX;
  contrast_in_force = val;
  const uint8_t power = powered_down ? PCD8544_POWERDOWN : 0;
  const uint8_t commands[] = {
      static_cast<uint8_t>(PCD8544_FUNCTIONSET | power | PCD8544_EXTENDEDINSTRUCTION),
      static_cast<uint8_t>(PCD8544_SETVOP | val),
      static_cast<uint8_t>(PCD8544_FUNCTIONSET | power),
  };
  send_commands(commands, sizeof commands);
}

// One extended-set instruction, between Function set bytes that keep the
// chip asleep when LCDpowerDown() has put it to sleep, as for the contrast.
static void send_extended(uint8_t instruction) {
  const uint8_t power = powered_down ? PCD8544_POWERDOWN : 0;
  const uint8_t commands[] = {
      static_cast<uint8_t>(PCD8544_FUNCTIONSET | power | PCD8544_EXTENDEDINSTRUCTION),
      instruction,
      static_cast<uint8_t>(PCD8544_FUNCTIONSET | power),
  };
  send_commands(commands, sizeof commands);
}

void LCDsetBias(uint8_t bias) {
  bias_in_force = bias > PCD8544_BIAS_MAX ? PCD8544_BIAS_MAX : bias;
  send_extended(static_cast<uint8_t>(PCD8544_SETBIAS | bias_in_force));
}

void LCDsetTemperatureCoefficient(uint8_t tc) {
  tc_in_force = tc > PCD8544_TEMPCOEFF_MAX ? PCD8544_TEMPCOEFF_MAX : tc;
  send_extended(static_cast<uint8_t>(PCD8544_SETTEMPCOEFF | tc_in_force));
}

// ---- Mounting ---------------------------------------------------------------

// Bit 0 (the bank's top row) becomes bit 7 (its bottom row), and so on.
static uint8_t reversed_bits(uint8_t b) {
  b = static_cast<uint8_t>((b >> 4) | (b << 4));
  b = static_cast<uint8_t>(((b & 0xCCu) >> 2) | ((b & 0x33u) << 2));
  return static_cast<uint8_t>(((b & 0xAAu) >> 1) | ((b & 0x55u) << 1));
}

// The byte that belongs at display memory address i (bank i / 84, column
// i % 84). Upside down, the glass pixel (x, y) gets the frame buffer's
// (83 - x, 47 - y): bank p of the panel is bank 5 - p of the buffer read from
// its last column back, each byte upside down, which is byte 503 - i.
static inline uint8_t outgoing_byte(size_t i) {
  return upside_down ? reversed_bits(pcd8544_buffer[BUFFER_BYTES - 1 - i]) : pcd8544_buffer[i];
}

void LCDsetUpsideDown(uint8_t on) {
  const bool turned = on != 0;
  if (turned != upside_down) panel_memory_known = false;
  upside_down = turned;
}

// ---- Transfer ---------------------------------------------------------------

// What a write of count bytes costs on the link in force.
static unsigned long write_cost(size_t count) {
  return active_link->cost_per_write +
         count * static_cast<unsigned long>(active_link->cost_per_byte);
}

// The longest gap of unchanged bytes between two changed runs that is worth
// resending to join them: a new run costs an address write of two bytes and
// one more data write. Bit-banged that is 2 bytes (54 pin writes either
// way); over SPI, where bytes cost next to nothing beside a transfer, any
// gap.
static size_t bridged_gap(void) {
  const unsigned long new_run = 2 * active_link->cost_per_write + 2ul * active_link->cost_per_byte;
  if (active_link->cost_per_byte == 0) return BUFFER_BYTES;
  return new_run / active_link->cost_per_byte;
}

// The bytes of a transfer go in memory order (bank by bank, column by
// column), as runs: a run of changed bytes, with gaps of up to bridged_gap()
// unchanged bytes inside it, is one Set Y, one Set X and the run's bytes;
// horizontal addressing carries a run from column 83 of one bank on to
// column 0 of the next. A run longer than the link's longest is sent as
// pieces of at most that many bytes, each addressed anew. Afterwards the
// address is left at X 0, Y 0, where a fresh chip has it.
//
// Each piece is copied into panel_memory (rotated if need be) and sent from
// there, so the record of the panel's memory is what went out. With send
// false nothing is sent or recorded: the walk only adds up what it would
// cost, which is what it returns.
//
//   memory address i = bank * 84 + column     bank 0: bytes   0 ..  83
//   a byte: 8 rows of one column,             bank 1: bytes  84 .. 167
//           bit 0 on top                      ...     bank 5: 420 .. 503
static unsigned long send_runs(bool every_byte, bool send) {
  const size_t longest = active_link->longest_run;
  const size_t gap = bridged_gap();
  unsigned long cost = 0;
  size_t next_address = 0;  // where the controller's address points
  bool sent = false;
  size_t i = 0;
  while (i < BUFFER_BYTES) {
    if (!every_byte && outgoing_byte(i) == panel_memory[i]) {
      i++;
      continue;
    }
    size_t end = i + 1;  // one past the run's last changed byte
    if (every_byte) {
      end = BUFFER_BYTES;
    } else {
      for (size_t j = end; j < BUFFER_BYTES && j - end <= gap; j++) {
        if (outgoing_byte(j) != panel_memory[j]) end = j + 1;
      }
    }
    for (size_t start = i; start < end; start += longest) {
      const size_t count = end - start < longest ? end - start : longest;
      cost += write_cost(2) + write_cost(count);
      if (!send) continue;
      for (size_t k = start; k < start + count; k++) panel_memory[k] = outgoing_byte(k);
      const uint8_t address[] = {static_cast<uint8_t>(PCD8544_SETYADDR | (start / LCDWIDTH)),
                                 static_cast<uint8_t>(PCD8544_SETXADDR | (start % LCDWIDTH))};
      send_commands(address, sizeof address);
      active_link->write(1, &panel_memory[start], count);
    }
    next_address = end % BUFFER_BYTES;
    sent = true;
    i = end;
  }
  if (!sent) return cost;
  // The address now points at next_address, whose column is 0 only after a
  // run ended a bank: then Set Y alone takes it home.
  const uint8_t home[] = {PCD8544_SETXADDR | 0, PCD8544_SETYADDR};
  const size_t home_bytes = next_address % LCDWIDTH == 0 ? 1 : 2;
  cost += write_cost(home_bytes);
  if (send) send_commands(&home[2 - home_bytes], home_bytes);
  return cost;
}

// The whole frame: every byte as changed. Over the bit-banged link that is
// Set Y, Set X and one bank, six times, then Set Y 0; over SPI Set Y 0 and
// Set X 0, the 504 bytes in one run, then Set Y 0: three transfers.
void LCDdisplay(void) {
  send_runs(true, true);
  panel_memory_known = true;
}

// Only what differs from panel_memory goes out, unless that would cost more
// on the link in force than the whole frame does: then the whole frame.
void LCDdisplayChanged(void) {
  if (!panel_memory_known || send_runs(false, false) > send_runs(true, false)) {
    LCDdisplay();
    return;
  }
  send_runs(false, true);
}

// ---- Display mode and power -------------------------------------------------

// The D and E bits of Display control for each LCD_DISPLAY_ mode.
static const uint8_t display_control_bits[4] = {
    PCD8544_DISPLAYBLANK,     // LCD_DISPLAY_BLANK
    PCD8544_DISPLAYNORMAL,    // LCD_DISPLAY_NORMAL
    PCD8544_DISPLAYALLON,     // LCD_DISPLAY_ALLON
    PCD8544_DISPLAYINVERTED,  // LCD_DISPLAY_INVERSE
};

// Display control is a basic-set instruction; every call of the driver
// leaves the basic set behind, so it goes out on its own. The controller
// takes it in power-down as well and shows the mode on waking.
void LCDsetDisplayMode(uint8_t mode) {
  if (mode > LCD_DISPLAY_INVERSE) return;
  display_mode_in_force = mode;
  const uint8_t command = PCD8544_DISPLAYCONTROL | display_control_bits[mode];
  send_commands(&command, 1);
}

// Power-down keeps the display memory; the glass goes blank and the
// high-voltage generator stops. Sent in the basic set, so that the next
// address or Display control is understood.
void LCDpowerDown(void) {
  powered_down = true;
  const uint8_t command = PCD8544_FUNCTIONSET | PCD8544_POWERDOWN;
  send_commands(&command, 1);
}

// Waking sends the contrast and the display mode again rather than trusting
// the registers to have outlived the sleep, and the bias and temperature
// coefficient where they differ from the set-up's own; the display memory
// has outlived it, so the last frame shows without a transfer.
void LCDpowerUp(void) {
  powered_down = false;
  uint8_t commands[6];
  size_t n = 0;
  commands[n++] = PCD8544_FUNCTIONSET | PCD8544_EXTENDEDINSTRUCTION;
  if (bias_in_force != PCD8544_BIAS_DEFAULT)
    commands[n++] = static_cast<uint8_t>(PCD8544_SETBIAS | bias_in_force);
  if (tc_in_force != DEFAULT_TEMPERATURE_COEFFICIENT)
    commands[n++] = static_cast<uint8_t>(PCD8544_SETTEMPCOEFF | tc_in_force);
  commands[n++] = static_cast<uint8_t>(PCD8544_SETVOP | contrast_in_force);
  commands[n++] = PCD8544_FUNCTIONSET;
  commands[n++] =
      static_cast<uint8_t>(PCD8544_DISPLAYCONTROL | display_control_bits[display_mode_in_force]);
  send_commands(commands, n);
}

// ---- Backlight --------------------------------------------------------------

// The LED is not the controller's: it hangs on a GPIO pin of its own, and
// only a program that names that pin gets it driven.
void LCDsetBacklightPin(uint8_t pin) {
  _bl = static_cast<int8_t>(pin);
  backlight_given = true;
  pinMode(_bl, 1);
}

void LCDsetBacklightActiveLow(uint8_t active_low) { backlight_active_low = active_low != 0; }

void LCDsetBacklight(uint8_t on) {
  if (!backlight_given) return;
  digitalWrite(_bl, (on != 0) != backlight_active_low ? 1 : 0);
}

// ---- Test probe accessors -------------------------------------------------

#ifdef PCD8544_PROBE
void pcd8544_probe_setpixel(uint8_t x, uint8_t y, uint8_t color) { my_setpixel(x, y, color); }

void pcd8544_probe_reset(void) {
  memset(pcd8544_buffer, 0, BUFFER_BYTES);
  pcd8544_probe_reset_canvas();
  pcd8544_probe_reset_text();
  pcd8544_probe_reset_bitbang();
  pcd8544_dc = pcd8544_rst = 0;
  contrast_in_force = display_mode_in_force = 0;
  bias_in_force = PCD8544_BIAS_DEFAULT;
  tc_in_force = DEFAULT_TEMPERATURE_COEFFICIENT;
  powered_down = upside_down = false;
  active_link = &pcd8544_bitbang_link;
  panel_memory_known = false;
  pcd8544_probe_reset_spi();
  _bl = 0;
  backlight_given = backlight_active_low = false;
  pcd8544_probe_decrements = 0;
  pcd8544_probe_on_extent = nullptr;
  pcd8544_probe_on_setpixel = nullptr;
}
#endif
