// link_bitbang.cpp - the bit-banged link: the panel's five lines driven one
// pin write at a time, the busy-wait that times the clock, the set-up over
// these pins, and the public byte-level calls of the original interface.
#include "pcd8544_private.h"

// SCLK, SDIN and SCE, in the GPIO library's numbering (as D/C and RST).
static int8_t _din, _sclk, _cs;

// Clock-high time of one bit and the length of one _delay_ms() unit, in
// counter decrements. They are not calibrated: a bit takes as long as 400
// decrements take on the processor at hand, which on any Raspberry Pi is far
// longer than the controller's 100 ns minimum clock-high time (4 Mbit/s).
#define CLOCK_HIGH_DECREMENTS 400u
#define DECREMENTS_PER_DELAY_UNIT 8000u

#ifdef PCD8544_PROBE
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

// ---- Bits and bytes ---------------------------------------------------------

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

// D/C is read with the eighth bit; the bit-banged link drives it for every
// byte, whatever its level, so a frame never depends on the one before it.
static void bitbang_write(int dc, const uint8_t *bytes, size_t count) {
  for (size_t i = 0; i < count; i++) {
    digitalWrite(pcd8544_dc, dc);
    byte_frame(bytes[i]);
  }
}

// One bank at most per run: the core then addresses every bank of a frame
// rather than leaving it to the controller's automatic advance.
const link_ops pcd8544_bitbang_link = {bitbang_write, LCDWIDTH, 0, 27};

// ---- Byte-level calls and set-up ----------------------------------------------

// The public byte-level calls. A byte from outside the driver may land
// anywhere in the display memory, so the driver's record of it is dropped.
void shiftOut(uint8_t dataPin, uint8_t clockPin, uint8_t bitOrder, uint8_t val) {
  pcd8544_forget_panel_memory();
  clock_out(dataPin, clockPin, bitOrder, val);
}

void LCDspiwrite(uint8_t c) {
  pcd8544_forget_panel_memory();
  byte_frame(c);
}

void LCDInit(uint8_t SCLK, uint8_t DIN, uint8_t DC, uint8_t CS, uint8_t RST, uint8_t contrast) {
  _din = static_cast<int8_t>(DIN);
  _sclk = static_cast<int8_t>(SCLK);
  pcd8544_dc = static_cast<int8_t>(DC);
  pcd8544_rst = static_cast<int8_t>(RST);
  _cs = static_cast<int8_t>(CS);
  pcd8544_take_link(&pcd8544_bitbang_link);
  pcd8544_text_start();

  pinMode(_din, 1);
  pinMode(_sclk, 1);
  pinMode(pcd8544_dc, 1);
  pinMode(pcd8544_rst, 1);
  pinMode(_cs, 1);

  // The clock low before anything is clocked: the controller samples SDIN
  // on SCLK's rising edges, and a line left high (by a byte sent before
  // this, by the program, or by a process killed mid-byte, where the pin
  // keeps its level) would lose the first edge, cutting Function set short
  // and shifting every later bit, Set Vop's among them.
  digitalWrite(_sclk, 0);

  // Select the chip up front. Pin 0, or a pin number stored as negative,
  // skips this; every byte frame drives chip select itself anyway.
  if (_cs > 0) digitalWrite(_cs, 0);

  pcd8544_reset_and_configure(contrast);
}

#ifdef PCD8544_PROBE
pcd8544_pins pcd8544_probe_get_pins(void) { return {_sclk, _din, pcd8544_dc, _cs, pcd8544_rst}; }

void pcd8544_probe_reset_bitbang(void) { _din = _sclk = _cs = 0; }
#endif
