/*
 * PCD8544.h - driver and graphics library for 84 x 48 monochrome LCD panels
 * driven by a PCD8544 controller over five GPIO lines.
 *
 * The driver keeps a frame buffer in memory (pcd8544_buffer), draws into it,
 * and moves it to the controller with LCDdisplay() over a serial link clocked
 * in software. Drawing never touches the pins; only LCDdisplay(), LCDInit(),
 * LCDsetContrast() and the byte-level routines below do.
 *
 * The four GPIO calls the link needs (wiringPiSetup, pinMode, digitalWrite,
 * delay) are not part of this library: they are resolved at link time from a
 * GPIO backend (wiringPi, libgpiod, or the emulated panel).
 *
 * Coordinates, sizes, colours and bytes are unsigned 8-bit values. A colour
 * of 0 clears a pixel (light); any other value sets it (dark). Coordinates
 * computed from the arguments (x0 - r, x + w - 1) wrap modulo 256, and every
 * pixel is clipped one by one at the panel's edges. No operation reports an
 * error.
 */
#ifndef PCD8544_H
#define PCD8544_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Panel geometry. */
#define LCDWIDTH 84
#define LCDHEIGHT 48
#define LCDBANKS 6 /* banks of 8 rows */

/*
 * Frame buffer: 6 banks of 84 column bytes, bank after bank. Pixel (x, y) is
 * bit (y % 8) of byte x + (y / 8) * 84; bit 0 is the top row of its bank; a
 * set bit is a dark pixel. This is also the layout of the controller's
 * display memory, so LCDdisplay() sends the bytes in index order.
 *
 *            column 0   column 1        column 83
 *   bank 0  [byte 0  ] [byte 1  ] ... [byte 83 ]   rows 0-7   (bit 0 = row 0)
 *   bank 1  [byte 84 ] [byte 85 ] ... [byte 167]   rows 8-15
 *   ...
 *   bank 5  [byte 420] [byte 421] ... [byte 503]   rows 40-47
 */
extern uint8_t pcd8544_buffer[LCDWIDTH * LCDBANKS];

/* ---- Display link -------------------------------------------------------- */

/*
 * Stores the five pins (in the GPIO library's numbering; the low 8 bits of
 * each, read as signed), homes the text cursor, sets text size and colour to
 * 1, makes the pins outputs, pulses reset and configures the controller:
 * active, horizontal addressing, bias 4, the given contrast (0-127; more is
 * taken as 127), normal display mode. The frame buffer is neither cleared nor
 * sent. Call it once the GPIO library is set up; it may be called again.
 */
void LCDInit(uint8_t SCLK, uint8_t DIN, uint8_t DC, uint8_t CS, uint8_t RST, uint8_t contrast);

/* Sets the controller's operating voltage (contrast), 0-127; more is taken as
 * 127. Leaves the controller in the basic instruction set. */
void LCDsetContrast(uint8_t val);

/* Sends the whole frame buffer to the panel: for each bank, Set Y address,
 * Set X address 0 and 84 data bytes; finally Set Y address 0. */
void LCDdisplay(void);

/* Sends one command byte (D/C low). */
void LCDcommand(uint8_t c);

/* Sends one display-memory byte (D/C high). */
void LCDdata(uint8_t c);

/* Sends one byte framed by chip select (low for the byte, high after it). */
void LCDspiwrite(uint8_t c);

/* Clocks the eight bits of val out on dataPin, one rising edge of clockPin per
 * bit. bitOrder 0 sends the least significant bit first; any other value the
 * most significant bit first (the order the controller expects). */
void shiftOut(uint8_t dataPin, uint8_t clockPin, uint8_t bitOrder, uint8_t val);

/* Busy-waits count * 8000 counter decrements. Not calibrated in real time. */
void _delay_ms(uint32_t count);

/* ---- Frame buffer -------------------------------------------------------- */

/* Sets (colour not 0) or clears (colour 0) one pixel; off-panel is ignored. */
void LCDsetPixel(uint8_t x, uint8_t y, uint8_t color);

/* Reads one pixel: 1 dark, 0 light; 0 for any pixel off the panel. */
uint8_t LCDgetPixel(uint8_t x, uint8_t y);

/* Clears the frame buffer (all light) and homes the text cursor. Sends
 * nothing to the panel. */
void LCDclear(void);

/* ---- Text ---------------------------------------------------------------- */

/* Draws the opaque 6 x 8 cell of code c with its top-left pixel at (x, y).
 * A cell that would cross the right edge (x > 78) or that starts below the
 * panel (y > 47) is not drawn at all; one starting at rows 41-47 is clipped.
 * Every pixel of the cell is written: ink in the text colour, the rest and
 * the sixth column in background, so the cell replaces what lay under it.
 * The font follows code page 437 (from 178 on, each code shows the glyph of
 * the next code up, leaving out the dark shade). Code 255 has no glyph in
 * the font and draws a blank cell, like code page 437's no-break space. */
void LCDdrawchar(uint8_t x, uint8_t y, uint8_t c);

/* Draws c at the text cursor and advances it (6 columns; after column 78 to
 * column 0, 8 rows down; past row 47 back to row 0). 10 (newline) moves the
 * cursor to column 0, 8 rows down; 13 (carriage return) does nothing. */
void LCDwrite(uint8_t c);

/* Places the cursor at (x, y) and writes each byte of the 0-terminated string
 * s with LCDwrite(). After a wrap or newline the text goes on at column 0. */
void LCDdrawstring(uint8_t x, uint8_t y, const char *s);

/* The same as LCDdrawstring(); kept for code written for AVR program memory. */
void LCDdrawstring_P(uint8_t x, uint8_t y, const char *s);

/* Places the text cursor; no range check, nothing drawn. */
void LCDsetCursor(uint8_t x, uint8_t y);

/* ---- Lines and rectangles ------------------------------------------------ */

/*
 * Draws the line from (x0, y0) to (x1, y1), both endpoints included, with
 * Bresenham's walk along the longer axis (a 45-degree line counts as flat).
 * The walk always runs towards the larger coordinate, so a line and its
 * reverse are the same pixels. Every column (or row) from one end to the
 * other is visited, on the panel or not: a line to column 255 visits every
 * column up to 255. Reports the two endpoints, ordered along the walk and,
 * for a steep line, with x and y exchanged.
 *
 * The working values are 16 bits wide, so the result is the true Bresenham
 * line for every pair of endpoints, on the panel and beyond it: also for
 * runs above 128 columns (only possible with an endpoint off the panel),
 * where an 8-bit error term would overflow and bend the line. For runs up to
 * 128 the pixels are the same as with 8-bit working values.
 */
void LCDdrawline(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1, uint8_t color);

/*
 * Draws the outline of the w x h rectangle whose top-left pixel is (x, y):
 * rows y and y + h - 1 across columns x to x + w - 1, then columns x and
 * x + w - 1 down rows y to y + h - 1. w = 1 or h = 1 gives a single line of
 * pixels. With w = 0 or h = 0 nothing is drawn, as for LCDfillrect(); the
 * extent is reported all the same: x, y, x + w, y + h (modulo 256).
 * Coordinates past 255 wrap to the left or top edge.
 */
void LCDdrawrect(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t color);

/*
 * Fills the w x h rectangle whose top-left pixel is (x, y), column by column;
 * w = 0 or h = 0 draws nothing. Reports x, y, x + w, y + h (modulo 256).
 * Coordinates past 255 wrap to the left or top edge.
 */
void LCDfillrect(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t color);

/* ---- Circles ------------------------------------------------------------- */

/*
 * Draws the outline of the circle of radius r around (x0, y0), traced with
 * the integer midpoint step; the centre itself is not drawn for r > 0, and
 * r = 0 draws the one pixel (x0, y0). Reports x0 - r, y0 - r, x0 + r, y0 + r
 * (modulo 256) before drawing. A circle crossing any edge is clipped there;
 * coordinates below 0 or past 255 wrap, as everywhere.
 *
 * The working values are 16 bits wide, so the result is the true midpoint
 * circle for every radius, on the panel and beyond it: also above radius 76,
 * where 8-bit decision values would overflow and break the figure (from
 * radius 128 on they would leave only the four axis pixels). For radii up to
 * 76 the pixels are the same as with 8-bit working values.
 */
void LCDdrawcircle(uint8_t x0, uint8_t y0, uint8_t r, uint8_t color);

/*
 * Draws the filled circle of radius r around (x0, y0): in every column, the
 * rows from the outline's topmost to its bottommost pixel, drawn as vertical
 * spans. Same report, clipping and 16-bit working values as LCDdrawcircle(),
 * so the disc is exact for every radius.
 */
void LCDfillcircle(uint8_t x0, uint8_t y0, uint8_t r, uint8_t color);

/* ---- Bitmaps and logo ---------------------------------------------------- */

/*
 * Draws a w x h bitmap in banded layout (banks of 8 rows, w bytes per bank,
 * bit 0 topmost; w * ceil(h / 8) bytes) with its top-left pixel at (x, y).
 * Only set bits are drawn, in the given colour; clear bits leave the frame
 * buffer as it is.
 */
void LCDdrawbitmap(uint8_t x, uint8_t y, const uint8_t *bitmap, uint8_t w, uint8_t h,
                   uint8_t color);

/* Replaces the frame buffer with pi_logo and sends it with LCDdisplay(). */
void LCDshowLogo(void);

/* The built-in full-screen logo, in the frame buffer's layout. */
extern const uint8_t pi_logo[LCDWIDTH * LCDBANKS];

#ifdef __cplusplus
}
#endif

#endif /* PCD8544_H */
