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
 * 1, makes the pins outputs, drives SCLK low (a clock line left high would
 * lose the first bit's rising edge), pulses reset and configures the controller:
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
 * bytes (contrast, modes, power, LCDcommand(), LCDdata()) sends the same
 * bytes with the same D/C levels as over the bit-banged link, each run of
 * bytes with one D/C level as one transfer after one digitalWrite of D/C.
 * LCDdisplay() puts the same picture in the display memory with three
 * transfers: Set Y address 0 and Set X address 0, the 504 bytes in one run
 * (horizontal addressing carries it from bank to bank), Set Y address 0;
 * LCDdisplayChanged() sends the changes as one run, in three transfers at
 * most. LCDInit() goes back to the bit-banged link.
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

/*
 * The controller's bias system, 0-7 (more is taken as 7): BS2..BS0 of Bias
 * system, which sets the ratio of the voltages that drive the glass. The
 * set-up sends 4. Panels differ: one that stays faint, or dark all over, at
 * every contrast often shows well with another bias (3 and 4 are the usual
 * ones). Sent as three command bytes, 0x21, 0x10 + bias, 0x20 (with PD kept
 * set after LCDpowerDown(), as LCDsetContrast() does), and remembered: kept
 * through LCDsetContrast(), sent by LCDInit() and LCDInitSPI() in their
 * configuration and again by LCDpowerUp() when it is not 4.
 */
void LCDsetBias(uint8_t bias);

/*
 * The controller's temperature coefficient of Vop, 0-3 (more is taken as
 * 3): TC1 TC0 of Temperature control, how steeply the operating voltage
 * rises as the panel cools. 0, the chip's own after reset, at start; the
 * set-up then sends no Temperature control. Sent as 0x21, 0x04 + tc, 0x20
 * (PD kept after LCDpowerDown()), and remembered as the bias is: sent by
 * LCDInit(), LCDInitSPI() and LCDpowerUp() when it is not 0.
 */
void LCDsetTemperatureCoefficient(uint8_t tc);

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
 * as the controller's horizontal addressing does, but the bit-banged link
 * addresses a run anew after every 84 bytes, as its whole frame does each
 * bank. Unchanged bytes between two runs are resent to join them when that
 * costs no more on the link in force than the new run's address pair and
 * write: bit-banged (27 pin writes a byte), a gap of at most 2 bytes; over
 * SPI (a transfer and a D/C write a run, the bytes next to nothing) any gap,
 * so the changes go as one run in three transfers. It never costs more than
 * LCDdisplay() on the link in force (pin writes bit-banged, transfers over
 * SPI); if it would, it sends the whole frame instead. When anything was
 * sent, the address is left at X 0, Y 0 as LCDdisplay() leaves it (Set X
 * address 0 when needed, then Set Y address 0). When nothing changed,
 * nothing is sent.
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
 * degrees, for a panel mounted upside down: the frame buffer's pixel (x, y)
 * shows at (83 - x, 47 - y). The stream keeps its form (the same 13 commands
 * and 504 data bytes; bank p's bytes are those of bank 5 - p, columns in
 * reverse order, each byte's bits reversed). Nothing is sent by this call;
 * the frame buffer and every drawing call, LCDgetPixel() included, work as
 * before, in the coordinates of LCDsetRotation(), which is apart from the
 * mounting. Off (0) at start; LCDInit() leaves it as it is.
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

/* Sets (colour not 0) or clears (colour 0) one pixel, in the coordinates of
 * the rotation in force (LCDsetRotation()); off the panel is ignored. */
void LCDsetPixel(uint8_t x, uint8_t y, uint8_t color);

/* Reads one pixel of the draw target, in the turned coordinates: 1 dark,
 * 0 light; 0 for any pixel off the panel. The clip window does not limit
 * it. */
uint8_t LCDgetPixel(uint8_t x, uint8_t y);

/* Clears the whole draw target (pcd8544_buffer unless LCDsetDrawTarget()
 * says otherwise; all light, whatever the clip window and drawing mode) and
 * homes the text cursor. Sends nothing to the panel. */
void LCDclear(void);

/* ---- Where drawing lands: rotation, XOR, clip window, target -------------- */

/*
 * Every drawing call (pixels, text, lines, rectangles, circles, the later
 * shapes, polygons, bitmaps), LCDgetPixel() and LCDscroll() work through the
 * four settings below. At start, and unless changed, they are as if they
 * were not there: no turn, normal drawing, the whole panel, pcd8544_buffer.
 * LCDInit() leaves them as they are. LCDshowLogo() and the transfers are
 * not drawing: they ignore them.
 */

/*
 * Quarter turns clockwise, 0-3 (taken modulo 4): what is drawn shows on the
 * glass turned by that much, so a panel held turned a quarter the other way
 * (its right edge on top, for turns 1) reads upright. The turned panel's
 * (0, 0) is the glass's top-left corner at 0, top-right at 1, bottom-right
 * at 2 and bottom-left at 3; its pixel (x, y) is the frame buffer's
 *   turns 0: (x, y)        turns 1: (83 - y, x)
 *   turns 2: (83 - x, 47 - y)   turns 3: (y, 47 - x).
 * With 1 or 3 the turned panel is 48 columns by 84 rows (LCDwidth(),
 * LCDheight()): every coordinate, the clipping at the panel's edges, text
 * wrapping and the cursor's return to the top follow the turned size. The
 * frame buffer keeps its layout and nothing is sent; a drawing already made
 * stays as it is. Turning resets the clip window to the whole turned panel.
 * The mounting (LCDsetUpsideDown()) is apart from this: it is applied as
 * the frame goes out, whatever the rotation.
 */
void LCDsetRotation(uint8_t turns);

/* The turned panel's width and height: 84 and 48, or 48 and 84 when turned
 * by one or three quarters. */
uint8_t LCDwidth(void);
uint8_t LCDheight(void);

/* Drawing modes for LCDsetDrawMode(). */
#define LCD_DRAW_NORMAL 0 /* colour 0 clears a pixel, any other value sets it */
#define LCD_DRAW_XOR 1    /* every pixel a call draws is flipped, whatever the colour */

/*
 * In XOR mode each pixel a drawing call would draw is flipped instead, once
 * per call even where the shape passes a pixel twice (an outline's corners,
 * the overlapping spans of a disc), and the colour argument makes no
 * difference; so drawing the same thing twice leaves the panel as it was.
 * Text flips its glyphs' ink only and leaves the rest of its cells as they
 * are, whatever the text colour; a bitmap flips its set bits. LCDclear()
 * and LCDscroll() are not drawing and work as in normal mode. Any value but
 * the two above is ignored. LCD_DRAW_NORMAL at start.
 */
void LCDsetDrawMode(uint8_t mode);

/*
 * Confines drawing to the rectangle of columns x0 to x1 and rows y0 to y1,
 * both included, in the coordinates of the rotation in force: no drawing
 * call changes any pixel outside it, and LCDscroll() moves only what lies
 * inside it. The corners may come in either order; one past the turned
 * panel is taken as its last column or row. LCDgetPixel() still reads
 * anywhere. Lasts until LCDresetClipWindow() or LCDsetRotation().
 */
void LCDsetClipWindow(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1);

/* The clip window back to the whole (turned) panel, as at start. */
void LCDresetClipWindow(void);

/*
 * Moves what the draw target holds by dx columns (positive: to the right)
 * and dy rows (positive: down), in the turned coordinates and within the
 * clip window; what moves out is lost, and what is uncovered is cleared
 * (light). A move of the window's width or height or more clears it. Sends
 * nothing; LCDdisplay() or LCDdisplayChanged() shows the result.
 */
void LCDscroll(int8_t dx, int8_t dy);

/*
 * Sends drawing to buffer, 504 bytes in the frame buffer's layout, instead
 * of pcd8544_buffer: every drawing call, LCDgetPixel(), LCDclear() and
 * LCDscroll() then work on it, and pcd8544_buffer is left alone. NULL goes
 * back to pcd8544_buffer, as at start. The buffer is the caller's, and must
 * stay valid while it is the target; the driver keeps only the pointer.
 * To show it, copy it into the frame buffer and send that:
 *   memcpy(pcd8544_buffer, buffer, sizeof pcd8544_buffer); LCDdisplay();
 * (or, back on the frame buffer with LCDsetDrawTarget(NULL), rotation 0 and
 * normal drawing, draw it as an 84 x 48 bitmap, which adds its ink to what is
 * there).
 */
void LCDsetDrawTarget(uint8_t *buffer);

/* ---- Text, fonts, UTF-8 and measuring: PCD8544_text.h ----------------- */

#ifdef __cplusplus
}
#endif

#include "PCD8544_text.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Lines and rectangles ------------------------------------------------ */

/*
 * Draws the line from (x0, y0) to (x1, y1), both endpoints included, with
 * Bresenham's walk along the longer axis (a 45-degree line counts as flat).
 * The walk always runs towards the larger coordinate, so a line and its
 * reverse are the same pixels. Every column (or row) from one end to the
 * other is visited, on the panel or not: a line to column 255 visits every
 * column up to 255.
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
 * pixels. With w = 0 or h = 0 nothing is drawn, as for LCDfillrect().
 * Coordinates past 255 wrap to the left or top edge.
 */
void LCDdrawrect(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t color);

/*
 * Fills the w x h rectangle whose top-left pixel is (x, y), column by column;
 * w = 0 or h = 0 draws nothing. Coordinates past 255 wrap to the left or
 * top edge.
 */
void LCDfillrect(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t color);

/* ---- Circles ------------------------------------------------------------- */

/*
 * Draws the outline of the circle of radius r around (x0, y0), traced with
 * the integer midpoint step; the centre itself is not drawn for r > 0, and
 * r = 0 draws the one pixel (x0, y0). A circle crossing any edge is clipped
 * there; coordinates below 0 or past 255 wrap, as everywhere.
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
 * spans. Same clipping and 16-bit working values as LCDdrawcircle(), so the
 * disc is exact for every radius.
 */
void LCDfillcircle(uint8_t x0, uint8_t y0, uint8_t r, uint8_t color);

/* ---- Fast lines ---------------------------------------------------------- */

/*
 * Draws the horizontal line of w pixels from (x, y) to the right: the
 * pixels of LCDfillrect(x, y, w, 1, color). w = 0 draws nothing. Columns
 * past 255 wrap to the left edge. The frame buffer is written a byte per
 * column with the row's mask, so a line costs little more than its columns
 * on the panel.
 */
void LCDdrawhline(uint8_t x, uint8_t y, uint8_t w, uint8_t color);

/*
 * Draws the vertical line of h pixels from (x, y) down: the pixels of
 * LCDfillrect(x, y, 1, h, color). h = 0 draws nothing. Rows past 255 wrap
 * to the top edge. The frame buffer is written a masked byte per bank: at
 * most 7 bytes, the six banks and, for a line that wraps, bank 0 again.
 * (Turned by one or three quarters, the two calls trade their ways of
 * writing.)
 */
void LCDdrawvline(uint8_t x, uint8_t y, uint8_t h, uint8_t color);

/* ---- Triangles ----------------------------------------------------------- */

/*
 * Draws the outline of the triangle (x0, y0), (x1, y1), (x2, y2): the pixels
 * of the three lines LCDdrawline() draws from vertex 0 to 1, 1 to 2 and 2 to
 * 0. Edges run between the vertices as given, never across 255, as lines
 * do; every pixel is clipped at the panel's edges. Equal or collinear
 * vertices give the lines they make; three equal vertices one pixel.
 */
void LCDdrawtriangle(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2,
                     uint8_t color);

/*
 * Fills the triangle (x0, y0), (x1, y1), (x2, y2). The fill rule: in every
 * row from the topmost vertex to the bottommost, every pixel from the
 * leftmost to the rightmost pixel that LCDdrawtriangle() draws in that row.
 * So the fill covers the outline exactly and adds no pixel outside it in any
 * row. Collinear vertices fill the rows between the three lines' pixels (the
 * two short edges and the long one can differ by a pixel).
 */
void LCDfilltriangle(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2,
                     uint8_t color);

/* ---- Rounded rectangles -------------------------------------------------- */

/*
 * Draws the outline of the w x h rectangle whose top-left pixel is (x, y),
 * with corners of radius r. The radius is cut to (min(w, h) - 1) / 2, the
 * most with which the corner arcs do not cross; so a square of odd side
 * 2r + 1 (r up to 127) with radius r or more is the circle of radius r, pixel
 * for pixel. The corners' centres are the rectangle shrunk by r on every
 * side: cl = x + r, cr = x + w - 1 - r, ct = y + r, cb = y + h - 1 - r. The
 * outline is rows y and y + h - 1 across columns cl to cr, columns x and
 * x + w - 1 down rows ct to cb, and LCDdrawcircle()'s arcs of radius r, each
 * quarter around the centre of its own corner. With r = 0 that is
 * LCDdrawrect()'s outline. With w = 0 or h = 0 nothing is drawn.
 * Coordinates past 255 wrap to the left or top edge.
 */
void LCDdrawroundrect(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t r, uint8_t color);

/*
 * Fills the rounded rectangle LCDdrawroundrect() outlines: in every column,
 * the rows from the outline's topmost to its bottommost pixel. With r = 0
 * that is LCDfillrect(), and a square of side 2r + 1 with radius r is
 * LCDfillcircle()'s disc. Same radius and wrapping as LCDdrawroundrect().
 */
void LCDfillroundrect(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t r, uint8_t color);

/* ---- Ellipses ------------------------------------------------------------ */

/*
 * Draws the outline of the ellipse with horizontal radius rx and vertical
 * radius ry around (x0, y0), traced with the integer midpoint walk over one
 * quadrant, from (0, ry) to (rx, 0): while the curve is flatter than 45
 * degrees, x steps and the sign of 4 F(x + 1, y - 1/2) decides y; then y
 * steps and the sign of 4 F(x + 1/2, y - 1) decides x, where
 * F(x, y) = ry^2 x^2 + rx^2 y^2 - rx^2 ry^2; a tie (0) takes the diagonal
 * step. A flat ellipse can reach y = 0 short of rx; the walk then goes on
 * along that row to rx, so the figure spans its full width. Each quadrant
 * point (x, y) draws (x0 + x, y0 + y), (x0 - x, y0 + y), (x0 + x, y0 - y) and
 * (x0 - x, y0 - y). rx = 0 or ry = 0 draws the vertical or horizontal line
 * of 2r + 1 pixels; both 0 the one pixel (x0, y0). With rx = ry = r the
 * pixels are those of LCDdrawcircle(x0, y0, r), for every radius 0-255.
 * Coordinates below 0 or past 255 wrap and every pixel is clipped, as for
 * circles.
 *
 * The working values are 32 bits wide: a radius squared (up to 65 025) times
 * a coordinate already passes 16 bits, and the largest decision value or
 * step over all radii 0-255 is 133 171 200, under 2^27. The result is the
 * exact midpoint ellipse for every pair of radii.
 */
void LCDdrawellipse(uint8_t x0, uint8_t y0, uint8_t rx, uint8_t ry, uint8_t color);

/*
 * Fills the ellipse LCDdrawellipse() outlines: in every column, the rows
 * from the outline's topmost to its bottommost pixel. Same wrapping and
 * working values as LCDdrawellipse(); with rx = ry = r the pixels are those
 * of LCDfillcircle(x0, y0, r).
 */
void LCDfillellipse(uint8_t x0, uint8_t y0, uint8_t rx, uint8_t ry, uint8_t color);

/* ---- Polygons ------------------------------------------------------------ */

/*
 * Draws the closed outline through points points, given in xy as pairs x, y
 * (2 * points bytes): the pixels of the lines LCDdrawline() draws from each
 * point to the next and from the last back to the first. One point draws
 * that pixel, two the line between them, none nothing. Edges run between the
 * points as given, never across 255, as lines do; every pixel is clipped at
 * the panel's edges.
 */
void LCDdrawpolygon(const uint8_t *xy, uint8_t points, uint8_t color);

/*
 * Fills the polygon LCDdrawpolygon() outlines. The fill rule: the outline's
 * pixels, and every pixel whose centre lies inside the polygon by the
 * even-odd rule, that is, a ray from the centre crosses the edges an odd
 * number of times. Where the outline crosses itself, a part enclosed twice
 * is outside (the centre of a five-pointed star drawn in one stroke stays
 * clear), and a pixel whose centre lies on an edge is on that edge's line.
 * So the fill covers exactly the outline and what it encloses.
 */
void LCDfillpolygon(const uint8_t *xy, uint8_t points, uint8_t color);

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
