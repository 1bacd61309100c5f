// core.cpp - the PCD8544 driver's core: the frame buffer and the state of
// the panel, the set-up both links share, contrast, mounting, the transfer
// of a frame and of what changed, display modes, power and the backlight.
//
// Reads top to bottom like the hardware. Procedural on purpose: file-level
// state, no classes, no allocation, C linkage for every public name. The
// link in force moves the bytes (link_bitbang.cpp, link_spi.cpp); the
// drawing calls live in text.cpp, shapes.cpp and bitmaps.cpp.
#include <string.h>

#include "pcd8544_private.h"

// ---- Stored state --------------------------------------------------------

int8_t pcd8544_dc, pcd8544_rst;

// Frame buffer: the controller's display memory layout (see PCD8544.h).
uint8_t pcd8544_buffer[BUFFER_BYTES];

// The controller settings in force, for LCDpowerUp(): the contrast (Vop) last
// sent, the display mode (LCD_DISPLAY_*) last set, and whether LCDpowerDown()
// has put the chip to sleep since.
static uint8_t contrast_in_force, display_mode_in_force;
static bool powered_down;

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
  active_link->commands(bytes, count);
}

static void send_data(const uint8_t *bytes, size_t count) { active_link->data(bytes, count); }

void pcd8544_forget_panel_memory(void) { panel_memory_known = false; }

void LCDcommand(uint8_t c) { send_commands(&c, 1); }

void LCDdata(uint8_t c) {
  panel_memory_known = false;
  send_data(&c, 1);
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

  const uint8_t configuration[] = {
      // Chip active, horizontal addressing, extended instruction set.
      PCD8544_FUNCTIONSET | PCD8544_EXTENDEDINSTRUCTION,
      // Bias system 4.
      PCD8544_SETBIAS | PCD8544_BIAS_1_48,
      // Operating voltage, which sets the contrast.
      static_cast<uint8_t>(PCD8544_SETVOP | contrast),
      // Back to the basic instruction set, where the addresses live.
      PCD8544_FUNCTIONSET,
      // Normal display mode: a set memory bit is a dark pixel.
      PCD8544_DISPLAYCONTROL | PCD8544_DISPLAYNORMAL,
  };
  send_commands(configuration, sizeof configuration);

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

// The frame is laid out in panel_memory first (rotated if need be) and sent
// from there by the link, so the record of the panel's memory is what went
// out.
void LCDdisplay(void) {
  for (size_t i = 0; i < BUFFER_BYTES; i++) panel_memory[i] = outgoing_byte(i);
  panel_memory_known = true;
  active_link->frame(panel_memory);
}

// Only what differs from panel_memory goes out. In memory order (bank by
// bank, column by column) a run of changed bytes, with gaps of up to
// BRIDGED_GAP_BYTES unchanged bytes inside it, is one Set Y, one Set X and
// the run's bytes; horizontal addressing carries a run from column 83 of one
// bank on to column 0 of the next.
void LCDdisplayChanged(void) {
  if (!panel_memory_known) {
    LCDdisplay();
    return;
  }
  size_t next_address = 0;  // where the controller's address points
  bool sent = false;
  size_t i = 0;
  while (i < BUFFER_BYTES) {
    if (outgoing_byte(i) == panel_memory[i]) {
      i++;
      continue;
    }
    size_t end = i + 1;  // one past the run's last changed byte
    for (size_t j = end; j < BUFFER_BYTES && j - end <= BRIDGED_GAP_BYTES; j++) {
      if (outgoing_byte(j) != panel_memory[j]) end = j + 1;
    }
    for (size_t k = i; k < end; k++) panel_memory[k] = outgoing_byte(k);
    const uint8_t address[] = {static_cast<uint8_t>(PCD8544_SETYADDR | (i / LCDWIDTH)),
                               static_cast<uint8_t>(PCD8544_SETXADDR | (i % LCDWIDTH))};
    send_commands(address, sizeof address);
    send_data(&panel_memory[i], end - i);
    next_address = end % BUFFER_BYTES;
    sent = true;
    i = end;
  }
  if (!sent) return;
  // Leave X 0, Y 0, as LCDdisplay() does; the address now points at
  // next_address, whose column is 0 only after a run ended a bank.
  const uint8_t home[] = {PCD8544_SETXADDR | 0, PCD8544_SETYADDR};
  if (next_address % LCDWIDTH == 0)
    send_commands(&home[1], 1);
  else
    send_commands(home, 2);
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
// the registers to have outlived the sleep; the display memory has, so the
// last frame shows without a transfer.
void LCDpowerUp(void) {
  powered_down = false;
  const uint8_t commands[] = {
      PCD8544_FUNCTIONSET | PCD8544_EXTENDEDINSTRUCTION,
      static_cast<uint8_t>(PCD8544_SETVOP | contrast_in_force),
      PCD8544_FUNCTIONSET,
      static_cast<uint8_t>(PCD8544_DISPLAYCONTROL | display_control_bits[display_mode_in_force]),
  };
  send_commands(commands, sizeof commands);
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

// ---- Frame buffer ---------------------------------------------------------

void LCDsetPixel(uint8_t x, uint8_t y, uint8_t color) {
  if (x >= LCDWIDTH || y >= LCDHEIGHT) return;
  my_setpixel(x, y, color);
  updateBoundingBox(x, y, x, y);
}

uint8_t LCDgetPixel(uint8_t x, uint8_t y) {
  if (x >= LCDWIDTH || y >= LCDHEIGHT) return 0;
  return (pcd8544_buffer[x + (y / 8) * LCDWIDTH] >> (y % 8)) & 1u;
}

void LCDclear(void) {
  memset(pcd8544_buffer, 0, BUFFER_BYTES);
  updateBoundingBox(0, 0, LCDWIDTH - 1, LCDHEIGHT - 1);
  pcd8544_text_home();
}

// ---- Test probe accessors -------------------------------------------------

#ifdef PCD8544_PROBE
void pcd8544_probe_setpixel(uint8_t x, uint8_t y, uint8_t color) { my_setpixel(x, y, color); }

void pcd8544_probe_reset(void) {
  memset(pcd8544_buffer, 0, BUFFER_BYTES);
  pcd8544_probe_reset_text();
  pcd8544_probe_reset_bitbang();
  pcd8544_dc = pcd8544_rst = 0;
  contrast_in_force = display_mode_in_force = 0;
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
