// PCD8544.cpp - PCD8544 display link, frame buffer and graphics.
//
// Reads top to bottom like the hardware: controller instructions, stored
// state, the link (bits, bytes, frames, reset and set-up, contrast, transfer),
// then the frame buffer and each family of shapes. Procedural on purpose:
// file-level state, no classes, no allocation, C linkage for every public name.
#include "PCD8544.h"

#include <errno.h>
#include <string.h>

#ifdef PCD8544_PROBE
#include "PCD8544_probe.h"
#endif

// The two GPIO calls the link makes, with wiringPi's signatures. They are
// resolved at link time by whichever GPIO backend the program links.
extern "C" {
void pinMode(int pin, int mode);
void digitalWrite(int pin, int value);
// wiringPi's SPI calls, for the SPI link only. Weak: a backend with just the
// four GPIO calls still links (they are then null, and LCDInitSPI() says
// so), and a program that never opens the SPI link never needs them.
__attribute__((weak)) int wiringPiSPISetup(int channel, int speed);
__attribute__((weak)) int wiringPiSPIDataRW(int channel, unsigned char *data, int len);
}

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

// Bias system, extended set (H = 1): 0 0 0 1 0 BS2 BS1 BS0.
#define PCD8544_SETBIAS 0x10
// Set Vop, extended set: 1 Vop6..Vop0, the LCD operating voltage (contrast).
#define PCD8544_SETVOP 0x80
#define PCD8544_VOP_MAX 127

// Bias 4 (BS2 BS1 BS0 = 1 0 0), the datasheet's choice for a 1:48 multiplex.
#define PCD8544_BIAS_1_48 0x04

// Clock-high time of one bit and the length of one _delay_ms() unit, in
// counter decrements. They are not calibrated: a bit takes as long as 400
// decrements take on the processor at hand, which on any Raspberry Pi is far
// longer than the controller's 100 ns minimum clock-high time (4 Mbit/s).
#define CLOCK_HIGH_DECREMENTS 400u
#define DECREMENTS_PER_DELAY_UNIT 8000u
// Reset pulse: the datasheet asks for a low pulse of at least 100 ns within
// 30 ms of power-on; 500 delay units (4,000,000 decrements) is generous.
#define RESET_PULSE_UNITS 500u

#define BUFFER_BYTES (LCDWIDTH * LCDBANKS)

// The controller's serial interface takes at most 4.0 Mbit/s.
#define SPI_SPEED_MAX_HZ 4000000u

// Partial refresh: unchanged bytes between two changed runs that are resent
// to join them into one run. Set Y and Set X cost two bytes, so a gap of up
// to two bytes costs no more than a new run, and saves its transfers.
#define BRIDGED_GAP_BYTES 2u

// ---- Stored state --------------------------------------------------------

// Pins of the five lines, in the GPIO library's numbering. The low 8 bits of
// the caller's pin numbers, read as signed: 128-255 are stored as -128..-1.
static int8_t _din, _sclk, _dc, _rst, _cs;

// Frame buffer: the controller's display memory layout (see PCD8544.h).
uint8_t pcd8544_buffer[BUFFER_BYTES];

// Text state. textsize scales the cell and the cursor's movement (0, the
// value before LCDInit(), draws 6 x 8 cells but leaves the cursor in place);
// textcolor is the ink colour, the cell's background gets its logical
// negation.
static uint8_t cursor_x, cursor_y, textsize, textcolor;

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

// The SPI link: its channel (chip-enable) and the speed the next
// LCDInitSPI() opens it at.
static int spi_channel;
static uint32_t spi_speed_hz = SPI_SPEED_MAX_HZ;

// The backlight LED's pin, once LCDsetBacklightPin() has named one, and the
// level that lights it.
static int8_t _bl;
static bool backlight_given, backlight_active_low;

// ---- Test probe ----------------------------------------------------------

#ifdef PCD8544_PROBE
uint64_t pcd8544_probe_decrements;
void (*pcd8544_probe_on_extent)(uint8_t, uint8_t, uint8_t, uint8_t);
void (*pcd8544_probe_on_setpixel)(uint8_t, uint8_t, uint8_t);
#define PROBE_DECREMENT() (++pcd8544_probe_decrements)
#else
#define PROBE_DECREMENT() ((void)0)
#endif

// ---- Busy-wait ------------------------------------------------------------

// Counts n down to 0. The counter is volatile so that every decrement is a
// real load and store: the optimiser may neither drop nor shorten the loop.
//
// How fast such a loop runs depends on where it lies: one that crosses a
// 64-byte boundary (a cache line, and a fetch block on many cores) runs far
// slower than one inside a single block, and where it lies would otherwise
// move with every unrelated change to the program. So the loop lives in a
// function of its own, never inlined, that starts on a 64-byte boundary: the
// loop's place within its block is then fixed by this function's own few
// instructions, wherever the linker puts them.
__attribute__((noinline, aligned(64))) static void spin(uint32_t n) {
  volatile uint32_t counter = n;
  while (counter > 0) {
    counter = counter - 1;
    PROBE_DECREMENT();
  }
}

void _delay_ms(uint32_t count) {
  for (uint32_t unit = 0; unit < count; unit++) spin(DECREMENTS_PER_DELAY_UNIT);
}

// ---- Display link ---------------------------------------------------------

// The controller samples SDIN on the rising edge of SCLK, so the data line
// only changes while the clock is low.
static void clock_out(uint8_t dataPin, uint8_t clockPin, uint8_t bitOrder, uint8_t val) {
  for (uint8_t i = 0; i < 8; i++) {
    const uint8_t bit = bitOrder == 0 ? (val >> i) & 1u : (val >> (7 - i)) & 1u;
    digitalWrite(dataPin, bit);
    digitalWrite(clockPin, 1);
    spin(CLOCK_HIGH_DECREMENTS);
    digitalWrite(clockPin, 0);
  }
}

// One byte frame: SCE low enables the serial interface for the byte; SCE high
// afterwards restarts it, so a glitch can never shift the next byte's bits.
static void byte_frame(uint8_t c) {
  digitalWrite(_cs, 0);
  clock_out(static_cast<uint8_t>(_din), static_cast<uint8_t>(_sclk), 1, c);
  digitalWrite(_cs, 1);
}

// The two links. The driver decides which bytes go and at which D/C level;
// a link only moves a run of them, all at one level:
//
//   bit-banged  per byte: D/C, then SCE low, 8 x (SDIN, SCLK high, wait,
//               SCLK low), SCE high: 27 pin writes
//   SPI         per run: D/C once, then one wiringPiSPIDataRW of the run
//               (the SPI controller drives SCE, SCLK and SDIN)
//
// Each link also sends a whole frame its own way, the one place where their
// streams differ: the bit-banged frame addresses every bank (its stream is
// fixed), while over SPI every address pair would cost two more transfers,
// so the frame goes as one run that horizontal addressing carries from bank
// to bank. Either leaves the address at X 0, Y 0.
//
// Nothing outside this section knows which link is in force.
struct link_ops {
  void (*commands)(const uint8_t *bytes, size_t count);
  void (*data)(const uint8_t *bytes, size_t count);
  // The 504 bytes of display memory, bank after bank.
  void (*frame)(const uint8_t *memory);
};

// D/C is read with the eighth bit; the bit-banged link drives it for every
// byte, whatever its level, so a frame never depends on the one before it.
static void bitbang_commands(const uint8_t *bytes, size_t count) {
  for (size_t i = 0; i < count; i++) {
    digitalWrite(_dc, 0);
    byte_frame(bytes[i]);
  }
}

static void bitbang_data(const uint8_t *bytes, size_t count) {
  for (size_t i = 0; i < count; i++) {
    digitalWrite(_dc, 1);
    byte_frame(bytes[i]);
  }
}

// Every bank is addressed explicitly rather than left to the controller's
// automatic advance, so one lost byte spoils at most the rest of its bank.
// The final Set Y address 0 leaves the address where a fresh chip has it.
static void bitbang_frame(const uint8_t *memory) {
  for (uint8_t bank = 0; bank < LCDBANKS; bank++) {
    const uint8_t address[] = {static_cast<uint8_t>(PCD8544_SETYADDR | bank), PCD8544_SETXADDR | 0};
    bitbang_commands(address, sizeof address);
    bitbang_data(&memory[bank * LCDWIDTH], LCDWIDTH);
  }
  const uint8_t home = PCD8544_SETYADDR;
  bitbang_commands(&home, 1);
}

static const link_ops bitbang_link = {bitbang_commands, bitbang_data, bitbang_frame};

// wiringPiSPIDataRW() is full duplex: it overwrites the buffer with what it
// read (zeros: the panel has no output). So every run is copied into this
// scratch buffer first, never sent from the caller's bytes. A run of a whole
// frame fits in one transfer.
static uint8_t spi_scratch[BUFFER_BYTES];

static void spi_run(int dc_level, const uint8_t *bytes, size_t count) {
  if (count == 0) return;
  digitalWrite(_dc, dc_level);
  while (count > 0) {
    const size_t chunk = count < sizeof spi_scratch ? count : sizeof spi_scratch;
    memcpy(spi_scratch, bytes, chunk);
    // Like a byte frame, a transfer has no result the driver could act on.
    (void)wiringPiSPIDataRW(spi_channel, spi_scratch, static_cast<int>(chunk));
    bytes += chunk;
    count -= chunk;
  }
}

static void spi_commands(const uint8_t *bytes, size_t count) { spi_run(0, bytes, count); }

static void spi_data(const uint8_t *bytes, size_t count) { spi_run(1, bytes, count); }

// Three transfers: Set Y 0 and Set X 0; the 504 bytes, after which the
// address has wrapped to X 0, Y 0; Set Y 0, as the bit-banged frame ends.
static void spi_frame(const uint8_t *memory) {
  const uint8_t start[] = {PCD8544_SETYADDR | 0, PCD8544_SETXADDR | 0};
  spi_commands(start, sizeof start);
  spi_data(memory, BUFFER_BYTES);
  spi_commands(start, 1);
}

static const link_ops spi_link = {spi_commands, spi_data, spi_frame};

// The link in force: bit-banged until LCDInitSPI() succeeds.
static const link_ops *active_link = &bitbang_link;

static void send_commands(const uint8_t *bytes, size_t count) {
  active_link->commands(bytes, count);
}

static void send_data(const uint8_t *bytes, size_t count) { active_link->data(bytes, count); }

// The public byte-level calls. A byte from outside the driver may land
// anywhere in the display memory, so the driver's record of it is dropped.
void shiftOut(uint8_t dataPin, uint8_t clockPin, uint8_t bitOrder, uint8_t val) {
  panel_memory_known = false;
  clock_out(dataPin, clockPin, bitOrder, val);
}

void LCDspiwrite(uint8_t c) {
  panel_memory_known = false;
  byte_frame(c);
}

void LCDcommand(uint8_t c) { send_commands(&c, 1); }

void LCDdata(uint8_t c) {
  panel_memory_known = false;
  send_data(&c, 1);
}

static void updateBoundingBox(uint8_t xmin, uint8_t ymin, uint8_t xmax, uint8_t ymax);

// Both set-ups: the link chosen, the text state as a fresh panel has it.
static void take_link(const link_ops *chosen) {
  active_link = chosen;
  cursor_y = cursor_x = 0;
  textsize = 1;
  textcolor = 1;
}

// Reset pulse, then the configuration, over whichever link was just chosen.
static void reset_and_configure(uint8_t contrast) {
  // Reset pulse: RES must go low after power-on before the chip takes any
  // instruction; it leaves the controller powered down with Vop 0.
  digitalWrite(_rst, 0);
  _delay_ms(RESET_PULSE_UNITS);
  digitalWrite(_rst, 1);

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

void LCDInit(uint8_t SCLK, uint8_t DIN, uint8_t DC, uint8_t CS, uint8_t RST, uint8_t contrast) {
  _din = static_cast<int8_t>(DIN);
  _sclk = static_cast<int8_t>(SCLK);
  _dc = static_cast<int8_t>(DC);
  _rst = static_cast<int8_t>(RST);
  _cs = static_cast<int8_t>(CS);
  take_link(&bitbang_link);

  pinMode(_din, 1);
  pinMode(_sclk, 1);
  pinMode(_dc, 1);
  pinMode(_rst, 1);
  pinMode(_cs, 1);

  // Select the chip up front. Pin 0, or a pin number stored as negative,
  // skips this; every byte frame drives chip select itself anyway.
  if (_cs > 0) digitalWrite(_cs, 0);

  reset_and_configure(contrast);
}

int LCDsetSPISpeed(uint32_t hz) {
  if (hz == 0 || hz > SPI_SPEED_MAX_HZ) {
    errno = EINVAL;
    return -1;
  }
  spi_speed_hz = hz;
  return 0;
}

// The SPI controller drives SCE (its chip-enable), SCLK and SDIN; only D/C
// and RST are GPIO pins here. The channel is opened first, so a failure
// leaves the pins, the link and the panel as they were.
int LCDInitSPI(uint8_t channel, uint8_t DC, uint8_t RST, uint8_t contrast) {
  if (!wiringPiSPISetup || !wiringPiSPIDataRW) {
    errno = ENOSYS;
    return -1;
  }
  if (wiringPiSPISetup(channel, static_cast<int>(spi_speed_hz)) < 0) return -1;
  spi_channel = channel;
  _dc = static_cast<int8_t>(DC);
  _rst = static_cast<int8_t>(RST);
  take_link(&spi_link);

  pinMode(_dc, 1);
  pinMode(_rst, 1);

  reset_and_configure(contrast);
  return 0;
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

// The drawing extent hook: every drawing operation reports the area it
// touched, computed in 8 bits and possibly off the panel. Nothing is kept:
// a transfer always sends the whole frame buffer.
static void updateBoundingBox(uint8_t xmin, uint8_t ymin, uint8_t xmax, uint8_t ymax) {
#ifdef PCD8544_PROBE
  if (pcd8544_probe_on_extent) pcd8544_probe_on_extent(xmin, ymin, xmax, ymax);
#else
  (void)xmin;
  (void)ymin;
  (void)xmax;
  (void)ymax;
#endif
}

// The one pixel writer of all drawing. Coordinates are unsigned, so anything
// that wrapped below 0 is refused with the rest of the off-panel pixels.
static void my_setpixel(uint8_t x, uint8_t y, uint8_t color) {
#ifdef PCD8544_PROBE
  if (pcd8544_probe_on_setpixel) pcd8544_probe_on_setpixel(x, y, color);
#endif
  if (x >= LCDWIDTH || y >= LCDHEIGHT) return;
  const uint8_t mask = static_cast<uint8_t>(1u << (y % 8));
  uint8_t &byte = pcd8544_buffer[x + (y / 8) * LCDWIDTH];
  if (color)
    byte |= mask;
  else
    byte &= static_cast<uint8_t>(~mask);
}

// The same writer for the rectangles, with the colour's ink (Ink) or
// background decided once per rectangle rather than once per pixel, and the
// frame buffer's address loaded once: both leave the inner loops, where a
// filled rectangle spends all its time. (The disc gains nothing from it:
// there the compiler already shares each row's work between the two
// columns of a span.) The probe still sees every pixel with its colour.
template <bool Ink>
static inline void write_pixel(uint8_t *frame, uint8_t x, uint8_t y, uint8_t color) {
#ifdef PCD8544_PROBE
  if (pcd8544_probe_on_setpixel) pcd8544_probe_on_setpixel(x, y, color);
#else
  (void)color;
#endif
  if (x >= LCDWIDTH || y >= LCDHEIGHT) return;
  const uint8_t mask = static_cast<uint8_t>(1u << (y % 8));
  uint8_t &byte = frame[x + (y / 8) * LCDWIDTH];
  if (Ink)
    byte |= mask;
  else
    byte &= static_cast<uint8_t>(~mask);
}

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
  cursor_y = cursor_x = 0;
}

// ---- Text -----------------------------------------------------------------

// The font: 255 glyphs of 5 column bytes for the codes 0-254, generated from
// the pictures in font.txt. Byte i of a glyph is its column i; bit j is row j
// of the cell, bit 0 on top, the same banded layout as the frame buffer.
#include "font.inc"

#define FONT_GLYPHS 255
#define GLYPH_COLUMNS 5
// A character cell: the glyph's 5 columns and one column of background that
// keeps neighbouring characters apart, 8 rows, one bank high.
#define CELL_WIDTH 6
#define CELL_HEIGHT 8

#define MAX_TEXT_SIZE 4

// How many pixels one pixel of the cell takes each way. Text size 0, which
// only a program that never called LCDInit() has, draws 6 x 8 cells.
static uint8_t cell_scale(void) { return textsize > 1 ? textsize : 1; }

// The cell is written column by column, top to bottom, each pixel of the
// 6 x 8 cell as a scale x scale block; at scale 1 that is the glyph's five
// columns, then the background column.
void LCDdrawchar(uint8_t x, uint8_t y, uint8_t c) {
  const uint8_t scale = cell_scale();
  if (y >= LCDHEIGHT) return;
  // In int, not in 8 bits: a cell at column 251 must not wrap round to 0.
  if (x + CELL_WIDTH * scale - 1 >= LCDWIDTH) return;

  const uint8_t background = !textcolor;
  for (uint8_t i = 0; i < CELL_WIDTH; i++) {
    // Code 255 has no glyph: its cell is drawn blank, like the no-break space
    // that code page 437 puts there, and nothing past the table is read. The
    // sixth column is background.
    const uint8_t column = i < GLYPH_COLUMNS && c < FONT_GLYPHS ? font[c * GLYPH_COLUMNS + i] : 0;
    for (uint8_t a = 0; a < scale; a++) {
      const uint8_t px = static_cast<uint8_t>(x + i * scale + a);
      for (uint8_t j = 0; j < CELL_HEIGHT; j++) {
        const uint8_t color = (column >> j) & 1u ? textcolor : background;
        for (uint8_t b = 0; b < scale; b++)
          my_setpixel(px, static_cast<uint8_t>(y + j * scale + b), color);
      }
    }
  }

  updateBoundingBox(x, y, static_cast<uint8_t>(x + CELL_WIDTH * scale - 1),
                    static_cast<uint8_t>(y + CELL_HEIGHT * scale));
}

// The cursor is not held to the panel: it wraps in 8 bits, and a character
// met while it is off the panel is dropped by LCDdrawchar() but still moves
// it on. Only the line wrap and the return to row 0 bring it back.
void LCDwrite(uint8_t c) {
  if (c == '\n') {
    cursor_y = static_cast<uint8_t>(cursor_y + CELL_HEIGHT * textsize);
    cursor_x = 0;
  } else if (c == '\r') {
    // Carriage return: the newline that follows it already returns to column 0.
  } else {
    LCDdrawchar(cursor_x, cursor_y, c);
    cursor_x = static_cast<uint8_t>(cursor_x + CELL_WIDTH * textsize);
    // Past the last column at which a whole cell fits (78 at size 1).
    const uint8_t scale = cell_scale();
    if (cursor_x > LCDWIDTH - CELL_WIDTH * scale) {
      cursor_x = 0;
      cursor_y = static_cast<uint8_t>(cursor_y + CELL_HEIGHT * scale);
    }
    if (cursor_y >= LCDHEIGHT) cursor_y = 0;
  }
}

void LCDdrawstring(uint8_t x, uint8_t y, const char *s) {
  cursor_x = x;
  cursor_y = y;
  for (; *s; s++) LCDwrite(static_cast<uint8_t>(*s));
}

// On AVR this read its string from program memory; here all memory is one.
void LCDdrawstring_P(uint8_t x, uint8_t y, const char *s) { LCDdrawstring(x, y, s); }

void LCDsetCursor(uint8_t x, uint8_t y) {
  cursor_x = x;
  cursor_y = y;
}

void LCDsetTextColor(uint8_t color) { textcolor = color ? 1 : 0; }

void LCDsetTextSize(uint8_t size) {
  textsize = size < 1 ? 1 : size > MAX_TEXT_SIZE ? MAX_TEXT_SIZE : size;
}

// ---- Lines and rectangles -------------------------------------------------

// Shapes compute their coordinates in int, below 0 and past 255; the pixel
// writer takes them reduced modulo 256, so a shape that runs off the left or
// top edge wraps to large values and is clipped like one that runs off the
// right or bottom edge.
static void plot_wrapped(int x, int y, uint8_t color) {
  my_setpixel(static_cast<uint8_t>(x), static_cast<uint8_t>(y), color);
}

// The same, with the colour's ink or background decided by the caller.
template <bool Ink>
static inline void plot_wrapped(uint8_t *frame, int x, int y, uint8_t color) {
  write_pixel<Ink>(frame, static_cast<uint8_t>(x), static_cast<uint8_t>(y), color);
}

static void swap_bytes(uint8_t &a, uint8_t &b) {
  const uint8_t t = a;
  a = b;
  b = t;
}

// Bresenham's walk along the longer axis, always towards larger values, so a
// line and its reverse are the same pixels. The error term is 16 bits wide:
// with 8 bits it would leave -128..127 for runs above 128, which only lines
// with an endpoint off the panel have, and bend them; up to a run of 128 the
// two widths draw the same pixels.
void LCDdrawline(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1, uint8_t color) {
  const int rise = y1 > y0 ? y1 - y0 : y0 - y1;
  const int run = x1 > x0 ? x1 - x0 : x0 - x1;
  const bool steep = rise > run;
  if (steep) {
    swap_bytes(x0, y0);
    swap_bytes(x1, y1);
  }
  if (x0 > x1) {
    swap_bytes(x0, x1);
    swap_bytes(y0, y1);
  }
  updateBoundingBox(x0, y0, x1, y1);

  const int16_t dx = static_cast<int16_t>(x1 - x0);
  const int16_t dy = static_cast<int16_t>(y1 > y0 ? y1 - y0 : y0 - y1);
  int16_t err = static_cast<int16_t>(dx / 2);
  const int ystep = y0 < y1 ? 1 : -1;
  int y = y0;

  // x counts in int so that a line ending at 255 stops after that column.
  for (int x = x0; x <= x1; x++) {
    if (steep)
      plot_wrapped(y, x, color);
    else
      plot_wrapped(x, y, color);
    err = static_cast<int16_t>(err - dy);
    if (err < 0) {
      y += ystep;
      err = static_cast<int16_t>(err + dx);
    }
  }
}

// Both rectangles walk every pixel through the pixel writer, on the panel or
// not; the report's right and bottom lie one past the last column and row.
//
// The walks are templates over the colour's ink or background, decided once
// per call: the writer still gets every pixel, with the colour as given.
template <bool Ink>
static void outline_walk(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t color) {
  uint8_t *const frame = pcd8544_buffer;
  const int right = x + w - 1;
  const int bottom = y + h - 1;
  for (int i = x; i <= right; i++) {
    plot_wrapped<Ink>(frame, i, y, color);
    plot_wrapped<Ink>(frame, i, bottom, color);
  }
  for (int j = y; j <= bottom; j++) {
    plot_wrapped<Ink>(frame, x, j, color);
    plot_wrapped<Ink>(frame, right, j, color);
  }
}

void LCDdrawrect(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t color) {
  if (w > 0 && h > 0) {
    if (color)
      outline_walk<true>(x, y, w, h, color);
    else
      outline_walk<false>(x, y, w, h, color);
  }
  updateBoundingBox(x, y, static_cast<uint8_t>(x + w), static_cast<uint8_t>(y + h));
}

template <bool Ink>
static void fill_walk(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t color) {
  uint8_t *const frame = pcd8544_buffer;
  for (int i = x; i < x + w; i++) {
    for (int j = y; j < y + h; j++) plot_wrapped<Ink>(frame, i, j, color);
  }
}

void LCDfillrect(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t color) {
  if (color)
    fill_walk<true>(x, y, w, h, color);
  else
    fill_walk<false>(x, y, w, h, color);
  updateBoundingBox(x, y, static_cast<uint8_t>(x + w), static_cast<uint8_t>(y + h));
}

// ---- Circles --------------------------------------------------------------

// The midpoint walk over one octant, from the top of the circle (0, r)
// towards the diagonal: x is the column offset, y the row offset, f the
// decision value with its increments fx and fy. All 16 bits wide: with 8
// bits f leaves -128..127 above radius 76 and the figure stops being a
// circle; up to 76 the two widths draw the same pixels.
struct circle_walk {
  int16_t x, y, f, fx, fy;
};

// Reports the circle's square, then sets the walk at the top of the circle.
static circle_walk circle_begin(uint8_t x0, uint8_t y0, uint8_t r) {
  updateBoundingBox(static_cast<uint8_t>(x0 - r), static_cast<uint8_t>(y0 - r),
                    static_cast<uint8_t>(x0 + r), static_cast<uint8_t>(y0 + r));
  return {0, static_cast<int16_t>(r), static_cast<int16_t>(1 - r), 1, static_cast<int16_t>(-2 * r)};
}

// One column step; the row steps in as well when f is not negative.
static void circle_step(circle_walk &c) {
  if (c.f >= 0) {
    c.y--;
    c.fy = static_cast<int16_t>(c.fy + 2);
    c.f = static_cast<int16_t>(c.f + c.fy);
  }
  c.x++;
  c.fx = static_cast<int16_t>(c.fx + 2);
  c.f = static_cast<int16_t>(c.f + c.fx);
}

void LCDdrawcircle(uint8_t x0, uint8_t y0, uint8_t r, uint8_t color) {
  circle_walk c = circle_begin(x0, y0, r);

  plot_wrapped(x0, y0 + r, color);
  plot_wrapped(x0, y0 - r, color);
  plot_wrapped(x0 + r, y0, color);
  plot_wrapped(x0 - r, y0, color);

  while (c.x < c.y) {
    circle_step(c);
    plot_wrapped(x0 + c.x, y0 + c.y, color);
    plot_wrapped(x0 - c.x, y0 + c.y, color);
    plot_wrapped(x0 + c.x, y0 - c.y, color);
    plot_wrapped(x0 - c.x, y0 - c.y, color);
    plot_wrapped(x0 + c.y, y0 + c.x, color);
    plot_wrapped(x0 - c.y, y0 + c.x, color);
    plot_wrapped(x0 + c.y, y0 - c.x, color);
    plot_wrapped(x0 - c.y, y0 - c.x, color);
  }
}

// The two columns x0 + dx and x0 - dx from row y0 - dy down to y0 + dy, row
// by row, right column first.
static void fill_span_pair(uint8_t x0, uint8_t y0, int dx, int dy, uint8_t color) {
  for (int row = y0 - dy; row <= y0 + dy; row++) {
    plot_wrapped(x0 + dx, row, color);
    plot_wrapped(x0 - dx, row, color);
  }
}

// The disc as vertical spans between the outline's mirrored points. Spans
// overlap from step to step; every write has the same colour, so the
// overlaps change nothing.
void LCDfillcircle(uint8_t x0, uint8_t y0, uint8_t r, uint8_t color) {
  circle_walk c = circle_begin(x0, y0, r);

  for (int row = y0 - r; row <= y0 + r; row++) plot_wrapped(x0, row, color);

  while (c.x < c.y) {
    circle_step(c);
    fill_span_pair(x0, y0, c.x, c.y, color);
    fill_span_pair(x0, y0, c.y, c.x, color);
  }
}

// ---- Bitmaps and logo -----------------------------------------------------

// A bitmap uses the frame buffer's banded layout with its own width: bank
// after bank of w column bytes, bit 0 the top row of its bank. Rows go in the
// outer walk, so a byte is read once for each of its bank's rows; clear bits
// cost only their test and leave the frame buffer as it is. The walk counts in
// unsigned int: the byte index of a wide bitmap passes 255 long before its end.
void LCDdrawbitmap(uint8_t x, uint8_t y, const uint8_t *bitmap, uint8_t w, uint8_t h,
                   uint8_t color) {
  for (unsigned j = 0; j < h; j++) {
    const uint8_t mask = static_cast<uint8_t>(1u << (j % 8));
    for (unsigned i = 0; i < w; i++) {
      if (bitmap[i + (j / 8) * w] & mask) {
        my_setpixel(static_cast<uint8_t>(x + i), static_cast<uint8_t>(y + j), color);
      }
    }
  }
  updateBoundingBox(x, y, static_cast<uint8_t>(x + w), static_cast<uint8_t>(y + h));
}

// The logo is kept in the frame buffer's own layout, so showing it is a plain
// copy and one transfer.
#include "pi_logo.inc"

void LCDshowLogo(void) {
  memcpy(pcd8544_buffer, pi_logo, BUFFER_BYTES);
  LCDdisplay();
}

// ---- Test probe accessors -------------------------------------------------

#ifdef PCD8544_PROBE
pcd8544_text_state pcd8544_probe_get_text_state(void) {
  return {cursor_x, cursor_y, textsize, textcolor};
}

void pcd8544_probe_set_text_state(pcd8544_text_state s) {
  cursor_x = s.cursor_x;
  cursor_y = s.cursor_y;
  textsize = s.textsize;
  textcolor = s.textcolor;
}

pcd8544_pins pcd8544_probe_get_pins(void) { return {_sclk, _din, _dc, _cs, _rst}; }

void pcd8544_probe_setpixel(uint8_t x, uint8_t y, uint8_t color) { my_setpixel(x, y, color); }

void pcd8544_probe_reset(void) {
  memset(pcd8544_buffer, 0, BUFFER_BYTES);
  cursor_x = cursor_y = textsize = textcolor = 0;
  _din = _sclk = _dc = _rst = _cs = 0;
  contrast_in_force = display_mode_in_force = 0;
  powered_down = upside_down = false;
  active_link = &bitbang_link;
  panel_memory_known = false;
  spi_channel = 0;
  spi_speed_hz = SPI_SPEED_MAX_HZ;
  _bl = 0;
  backlight_given = backlight_active_low = false;
  pcd8544_probe_decrements = 0;
  pcd8544_probe_on_extent = nullptr;
  pcd8544_probe_on_setpixel = nullptr;
}
#endif
