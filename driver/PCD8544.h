/*
 * PCD8544.h - driver and graphics library for 84 x 48 monochrome LCD panels
 * driven by a PCD8544 controller over five GPIO lines, or over the Pi's SPI
 * controller and two GPIO lines.
 *
 * The driver keeps a frame buffer in memory (pcd8544_buffer), draws into it,
 * and moves it to the controller with LCDdisplay() (or only what changed,
 * with LCDdisplayChanged()) over a serial link clocked in software, or over
 * SPI after LCDInitSPI(). Drawing never touches the pins; only the transfers,
 * LCDInit(), LCDInitSPI(), LCDsetContrast(), the display mode, power and
 * backlight calls and the byte-level routines below do.
 *
 * The four GPIO calls the link needs (wiringPiSetup, pinMode, digitalWrite,
 * delay) are not part of this library: they are resolved at link time from a
 * GPIO backend (wiringPi, libgpiod, or the emulated panel). The SPI link
 * (LCDInitSPI) also uses wiringPi's SPI calls, referenced weakly: a program
 * that never calls LCDInitSPI links against a backend without them.
 *
 * Coordinates, sizes, colours and bytes are unsigned 8-bit values. A colour
 * of 0 clears a pixel (light); any other value sets it (dark). Coordinates
 * computed from the arguments (x0 - r, x + w - 1) wrap modulo 256, and every
 * pixel is clipped one by one at the panel's edges. No operation reports an
 * error, but for the two calls of the SPI link's set-up.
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

/*
 * The same set-up over the SPI link: the bytes go through the Pi's SPI
 * controller (wiringPiSPISetup / wiringPiSPIDataRW: SPI mode 0, most
 * significant bit first, at LCDsetSPISpeed()'s speed) on channel 0 or 1,
 * that is chip-enable CE0 or CE1, which the SPI controller drives low for
 * each transfer; D/C and RST stay GPIO pins, driven with pinMode and
 * digitalWrite. The controller sees what LCDInit() gives it: the same reset
 * pulse on RST and the same five commands. Then every later call that sends
 * bytes (LCDdisplayChanged(), contrast, modes, power, LCDcommand(),
 * LCDdata()) sends the same bytes with the same D/C levels as over the
 * bit-banged link, each run of bytes with one D/C level as one transfer
 * after one digitalWrite of D/C. LCDdisplay() puts the same picture in the
 * display memory with three transfers: Set Y address 0 and Set X address 0,
 * the 504 bytes in one run (horizontal addressing carries it from bank to
 * bank), Set Y address 0. LCDInit() goes back to the bit-banged link.
 *
 * Returns 0, or -1 when the SPI channel cannot be opened (wiringPiSPISetup
 * fails and has said why on standard error; errno as it left it) or when
 * the GPIO backend linked has no SPI calls at all (errno ENOSYS). After a
 * failure nothing has been sent or changed and the link in force stays.
 * Transfers that fail later are not reported, as no byte over the
 * bit-banged link is.
 */
int LCDInitSPI(uint8_t channel, uint8_t DC, uint8_t RST, uint8_t contrast);

/* The SPI clock for the next LCDInitSPI(), in Hz: 1 to 4,000,000 (the
 * controller's limit, and the default). Returns 0; any other speed returns
 * -1 with errno EINVAL and changes nothing. A link already open keeps its
 * speed. */
int LCDsetSPISpeed(uint32_t hz);

/* Sets the controller's operating voltage (contrast), 0-127; more is taken as
 * 127, with three command bytes: 0x21, 0x80 + contrast, 0x20. Leaves the
 * controller in the basic instruction set. The value is remembered for
 * LCDpowerUp(). After LCDpowerDown() the two Function set bytes keep PD = 1
 * (0x25, 0x80 + contrast, 0x24), so the controller stays asleep. */
void LCDsetContrast(uint8_t val);

/* Sends the whole frame buffer to the panel: for each bank, Set Y address,
 * Set X address 0 and 84 data bytes; finally Set Y address 0. (Over the SPI
 * link: Set Y 0, Set X 0, the 504 bytes as one run, Set Y 0; see
 * LCDInitSPI().) Leaves the address at X 0, Y 0 and keeps a copy of what it
 * sent for LCDdisplayChanged(). */
void LCDdisplay(void);

/*
 * Partial refresh: sends only the bytes of the frame that differ from what
 * the panel was last sent (by LCDdisplay() or this call; the driver keeps a
 * 504-byte copy), so the cost follows what changed, not the frame's size.
 * It compares bytes, so it also sees changes written straight into
 * pcd8544_buffer. Each run of changed bytes goes as Set Y address, Set X
 * address and the run's data bytes; runs continue across the end of a bank,
 * as the controller's horizontal addressing does. Two runs separated by at
 * most 2 unchanged bytes go as one run with those bytes resent: 2 bytes cost
 * no more than the address pair of a new run, and one run is fewer byte
 * frames or transfers. When anything was sent, the address is left at X 0,
 * Y 0 as LCDdisplay() leaves it (Set X address 0 when needed, then Set Y
 * address 0). When nothing changed, nothing is sent.
 *
 * Sends the whole frame as LCDdisplay() does when the panel's memory is not
 * known: before the first transfer, after LCDInit() or LCDInitSPI(), after
 * a change of LCDsetUpsideDown(), and after LCDdata(), LCDspiwrite() or
 * shiftOut() wrote bytes of the program's own. Upside-down mounting and
 * every display mode work with it as with LCDdisplay().
 */
void LCDdisplayChanged(void);

/* Sends one command byte (D/C low), through the link LCDInit() or
 * LCDInitSPI() set up. */
void LCDcommand(uint8_t c);

/* Sends one display-memory byte (D/C high), through the link in force. The
 * next LCDdisplayChanged() then sends the whole frame. */
void LCDdata(uint8_t c);

/* Sends one byte framed by chip select (low for the byte, high after it),
 * on the bit-banged link's pins whichever link is in force. */
void LCDspiwrite(uint8_t c);

/* Clocks the eight bits of val out on dataPin, one rising edge of clockPin per
 * bit. bitOrder 0 sends the least significant bit first; any other value the
 * most significant bit first (the order the controller expects). */
void shiftOut(uint8_t dataPin, uint8_t clockPin, uint8_t bitOrder, uint8_t val);

/* Busy-waits count * 8000 counter decrements. Not calibrated in real time. */
void _delay_ms(uint32_t count);

/* ---- Display mode, power and mounting -------------------------------------- */

/* Display modes for LCDsetDisplayMode(): the D and E bits of Display control. */
#define LCD_DISPLAY_BLANK 0   /* D=0 E=0: nothing shows, memory kept */
#define LCD_DISPLAY_NORMAL 1  /* D=1 E=0: a set memory bit is a dark pixel (LCDInit's) */
#define LCD_DISPLAY_ALLON 2   /* D=0 E=1: every pixel dark, memory untouched */
#define LCD_DISPLAY_INVERSE 3 /* D=1 E=1: a set memory bit is a light pixel */

/*
 * Sets the display mode, one of the LCD_DISPLAY_ values, with one command
 * byte: Display control (0x08, 0x0C, 0x09 or 0x0D). The frame buffer and the
 * display memory are untouched; inverse video inverts only what the glass
 * shows. Any other value is ignored: nothing is sent and the mode in force
 * stays. The mode is remembered for LCDpowerUp(); LCDInit() sets normal.
 * Also accepted while powered down: the mode then shows on waking.
 */
void LCDsetDisplayMode(uint8_t mode);

/*
 * Puts the controller into power-down with one command byte, Function set
 * with PD = 1 in the basic instruction set (0x24): the glass shows nothing,
 * the high-voltage generator stops, display memory is kept. LCDdisplay() and
 * the other calls still work while powered down (their bytes reach the
 * memory and registers; LCDsetContrast() then keeps the chip asleep), and
 * LCDpowerUp() shows the result. A second LCDpowerDown() sends 0x24 again.
 */
void LCDpowerDown(void);

/*
 * Wakes the controller and brings back the contrast and display mode in
 * force (the last given to LCDInit(), LCDsetContrast() and
 * LCDsetDisplayMode()), with four command bytes: Function set PD = 0 in the
 * extended set (0x21), Set Vop (0x80 + contrast), Function set in the basic
 * set (0x20), Display control (0x08 | mode bits). The display memory was kept,
 * so the last picture sent shows again with no transfer. Sends the same four
 * bytes when the controller is already awake.
 */
void LCDpowerUp(void);

/*
 * Mounting: with on not 0, LCDdisplay() sends the frame rotated by 180
 * degrees, for a panel mounted upside down: the pixel drawn at (x, y) shows
 * at (83 - x, 47 - y). The stream keeps its form (the same 13 commands and
 * 504 data bytes; bank p's bytes are those of bank 5 - p, columns in reverse
 * order, each byte's bits reversed). Nothing is sent by this call; the frame
 * buffer and every drawing call, LCDgetPixel() included, work in the
 * unrotated coordinates as before. Off (0) at start; LCDInit() leaves it as
 * it is.
 */
void LCDsetUpsideDown(uint8_t on);

/* ---- Backlight ------------------------------------------------------------- */

/*
 * Names the pin of the panel board's backlight LED (often labelled LIGHT or
 * BL), in the GPIO library's numbering, and makes it an output (pinMode, 1);
 * its level is left to LCDsetBacklight(). Call it after LCDInit(); until it
 * is called the driver never touches any pin but the five of LCDInit(), and
 * LCDInit() leaves the backlight pin alone. The low 8 bits are kept, read as
 * signed, as for the other pins.
 */
void LCDsetBacklightPin(uint8_t pin);

/*
 * Switches the backlight: with on not 0 the pin is driven to its "on" level,
 * otherwise to its "off" level (high for on unless LCDsetBacklightActiveLow()
 * says otherwise), one digitalWrite each call. Does nothing before
 * LCDsetBacklightPin().
 */
void LCDsetBacklight(uint8_t on);

/*
 * For boards whose LIGHT pin lights the LED when pulled low (many red
 * boards): with active_low not 0, LCDsetBacklight(1) drives the pin low and
 * LCDsetBacklight(0) high. Nothing is sent by this call. Off (active high)
 * at start.
 */
void LCDsetBacklightActiveLow(uint8_t active_low);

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
 * With a text size above 1 (LCDsetTextSize()) the cell is scaled, each pixel
 * a size x size block, and the same rules hold for the larger cell.
 * Every pixel of the cell is written: ink in the text colour, the rest and
 * the sixth column in background, so the cell replaces what lay under it.
 * The font follows code page 437 (from 178 on, each code shows the glyph of
 * the next code up, leaving out the dark shade). Code 255 has no glyph in
 * the font and draws a blank cell, like code page 437's no-break space. */
void LCDdrawchar(uint8_t x, uint8_t y, uint8_t c);

/* Draws c at the text cursor and advances it (6 columns; after column 78 to
 * column 0, 8 rows down; past row 47 back to row 0). 10 (newline) moves the
 * cursor to column 0, 8 rows down; 13 (carriage return) does nothing. With a
 * larger text size every step is scaled by it (see LCDsetTextSize()). */
void LCDwrite(uint8_t c);

/* Places the cursor at (x, y) and writes each byte of the 0-terminated string
 * s with LCDwrite(). After a wrap or newline the text goes on at column 0. */
void LCDdrawstring(uint8_t x, uint8_t y, const char *s);

/* The same as LCDdrawstring(); kept for code written for AVR program memory. */
void LCDdrawstring_P(uint8_t x, uint8_t y, const char *s);

/* Places the text cursor; no range check, nothing drawn. */
void LCDsetCursor(uint8_t x, uint8_t y);

/*
 * Text colour: 0 draws light ink on a dark cell, any other value dark ink on
 * a light cell (1, as LCDInit() sets). Taken by the cells drawn afterwards.
 */
void LCDsetTextColor(uint8_t color);

/*
 * Text size 1-4 (0 is taken as 1, above 4 as 4): each pixel of a glyph's
 * cell becomes a size x size block, so a cell is 6 * size columns by
 * 8 * size rows, and the cursor moves by the cell: 6 * size columns per
 * character, 8 * size rows per newline and per line wrap. A cell that would
 * cross the right edge (x + 6 * size > 84) or that starts below the panel is
 * not drawn; a line wraps after the last cell that fits (with size 2: 7 cells
 * of 12 columns, 3 lines of 16 rows). Size 1, which LCDInit() sets, is the
 * 6 x 8 cell of 14 x 6 characters.
 */
void LCDsetTextSize(uint8_t size);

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
