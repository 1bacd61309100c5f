/*
 * PCD8544_text.h - the text calls of the PCD8544 driver: the built-in 6 x 8
 * font, fonts made by tools/bdfgen, UTF-8 text and measuring. Included by
 * PCD8544.h, which a program includes; kept apart so that each header reads
 * as one concern, as the driver's sources do.
 */
#ifndef PCD8544_TEXT_H
#define PCD8544_TEXT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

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

/* ---- Fonts and UTF-8 text ------------------------------------------------ */

/*
 * Fonts beside the built-in one, made from X11 BDF bitmap fonts by
 * tools/bdfgen. A font is plain constant data; the driver keeps only a pointer
 * to the one in use and never copies or allocates.
 *
 * Every glyph has a cell: its advance (the columns the cursor moves) by the
 * font's line height (ascent + descent rows), with the baseline `ascent` rows
 * below the cell's top. The glyph's ink lies in a box inside its cell (the
 * generator widens an advance, and the ascent or descent, so that it does),
 * stored as rows of ceil(width / 8) bytes, top row first, the leftmost pixel
 * in the most significant bit of each row's first byte.
 *
 * Drawing a glyph writes every pixel of its cell, column by column from the
 * left, each column top to bottom: ink in the text colour, the rest of the
 * cell in the background colour (its negation), exactly as the built-in
 * font's cells are drawn, so a string replaces what lay under it. The text
 * size scales a cell as it does the built-in font's: each pixel becomes a
 * size x size block, and the advance and line height are multiplied by it.
 */
typedef struct pcd8544_glyph {
  uint16_t offset;       /* first byte of the glyph's rows in the font's bitmaps */
  uint8_t advance;       /* cell width, in columns: the cursor's step */
  uint8_t x, y;          /* top-left pixel of the ink box within the cell */
  uint8_t width, height; /* the ink box; 0 x 0 for a blank glyph */
} pcd8544_glyph;

/* A run of consecutive code points with consecutive glyphs. */
typedef struct pcd8544_font_range {
  uint32_t first; /* first code point of the run */
  uint16_t count; /* code points in the run */
  uint16_t glyph; /* glyph index of `first` */
} pcd8544_font_range;

typedef struct pcd8544_font {
  const char *name;
  const uint8_t *bitmaps;
  const pcd8544_glyph *glyphs;
  const pcd8544_font_range *ranges; /* ascending, not overlapping */
  uint16_t glyph_count;
  uint16_t range_count;
  uint16_t replacement; /* glyph for a missing code point or bad UTF-8 (none
                           is drawn if this is not below glyph_count) */
  uint8_t ascent;       /* rows from the cell's top to the baseline */
  uint8_t descent;      /* rows below the baseline */
  uint8_t line_height;  /* ascent + descent: the cell's height, a newline's step */
} pcd8544_font;

/*
 * The fonts shipped with the driver (origin and licence in docs/fonts.md):
 *   pcd8544_font_small   4 x 6 cells (misc-fixed 4x6, public domain): 21
 *                        characters by 8 lines; ASCII, Latin-1, quotes,
 *                        dashes, the euro sign, box pieces, shades, U+FFFD
 *   pcd8544_font_text    a proportional face, 11 rows a line, capitals 8
 *                        high (Adobe Helvetica 8 point at 75 dpi): ASCII,
 *                        Latin-1, quotes, dashes, the euro sign
 *   pcd8544_font_digits  12 x 24 cells (Spleen 12x24, BSD-2-Clause): digits,
 *                        space, ':', '.', '-', '+', '%', '/', '?', degree
 *                        sign, C, F
 */
extern const pcd8544_font pcd8544_font_small;
extern const pcd8544_font pcd8544_font_text;
extern const pcd8544_font pcd8544_font_digits;

/*
 * Chooses the font of the text calls (LCDdrawchar(), LCDwrite(),
 * LCDdrawstring(), LCDdrawstringUTF8() and the measurements). NULL, the
 * state at start, is the built-in 6 x 8 font, which then behaves exactly as
 * described above. LCDInit() leaves the choice as it is.
 *
 * With a font set:
 *   - LCDdrawchar(x, y, c) draws the cell of code point c (0-255, that is
 *     Latin-1) with its top-left pixel at (x, y). A cell that would cross the
 *     right edge (x + advance * size > 84) or that starts below the panel
 *     (y > 47) is not drawn; one crossing the bottom edge is clipped there.
 *   - LCDwrite(c), with UTF-8 mode off, writes code point c at the cursor:
 *     10 (newline) moves the cursor to column 0, line height * size rows
 *     down; 13 does nothing; any other code point first wraps the line when
 *     the cursor is past column 0 and its cell would cross the right edge
 *     (cursor to column 0, one line down), then brings the cursor back to
 *     row 0 when it is below the panel (row 48 or more), then draws the cell
 *     at the cursor and moves the cursor right by advance * size. So a line
 *     holds as many cells as fit whole, the cursor may rest at column 84, and
 *     text that runs off the bottom goes on at the top.
 *   - a code point the font lacks draws the font's replacement glyph.
 */
void LCDsetFont(const pcd8544_font *font);

/*
 * UTF-8 mode for LCDwrite() (and so for LCDdrawstring()): with on not 0, the
 * bytes written are decoded as UTF-8, a sequence's bytes gathered across
 * calls, and each complete code point is written as described for
 * LCDsetFont(), or, with the built-in font, as the code page 437 glyph that
 * shows it (see LCDdrawstringUTF8()). Off (0) at start; switching the mode
 * either way drops a sequence not yet complete. LCDInit() leaves it as it is.
 */
void LCDsetUTF8(uint8_t on);

/* The UTF-8 mode in force (LCDsetUTF8()): 1 on, 0 off. */
uint8_t LCDgetUTF8(void);

/*
 * The code that LCDdrawchar(), and LCDwrite() with UTF-8 mode off, take to
 * draw code point cp in the font in use, or -1 where there is none. With a
 * font set that is cp itself, up to 255 (Latin-1: a code point the font
 * lacks draws its replacement glyph). With the built-in font it is the code
 * page 437 code LCDdrawstringUTF8() draws cp with (ASCII as it stands, the
 * symbols at 1-31 and 127, the code page's characters 128-255 moved down by
 * one from 179 on), and -1 for the dark shade U+2593 and every code point
 * the code page lacks, where LCDdrawstringUTF8() draws the replacement glyph.
 */
int16_t LCDfontCode(uint32_t cp);

/*
 * Places the cursor at (x, y) and writes the UTF-8 string s, whatever the
 * UTF-8 mode, by the rules of the font in use; after a wrap or newline the
 * text goes on at column 0.
 *
 * The decoding is strict: only the shortest form of a code point up to
 * U+10FFFF is accepted, never a surrogate (U+D800-U+DFFF). A malformed
 * sequence draws exactly one replacement glyph:
 *   - a byte 0x80-0xBF where no sequence is open, or a byte 0xF8-0xFF:
 *     one replacement glyph for that byte;
 *   - a lead byte (0xC0-0xF7) followed by fewer continuation bytes than it
 *     announces: one for the bytes gathered; the byte that cut the sequence
 *     short (or the end of the string) is then read afresh;
 *   - a complete sequence that is overlong (C0 AF), a surrogate (ED A0 80)
 *     or beyond U+10FFFF (F4 90 80 80, F5-F7 leads): one for the sequence.
 * Nothing past the terminating 0 is read.
 *
 * With the built-in font, U+0000-U+007F are the bytes 0-127 as LCDwrite()
 * takes them (so ASCII text draws exactly as with LCDdrawstring()), the
 * code page's symbols (U+263A, U+2665, U+2302 ...) show at codes 1-31 and 127,
 * and the code page's characters 128-255 (accented letters, U+00B0 degree
 * sign, U+00DF sharp s, box drawing, blocks, Greek letters, mathematical
 * signs) at their codes, moved down by one from 179 on (see LCDdrawchar());
 * the code page's dark shade U+2593, which the font leaves out, and every
 * other code point draw the replacement glyph, the small filled square
 * (code 253, U+25A0).
 */
void LCDdrawstringUTF8(uint8_t x, uint8_t y, const char *s);

/*
 * The size of the UTF-8 string s in the font and text size in force,
 * decoded as LCDdrawstringUTF8() decodes it, without drawing or moving the
 * cursor. The text is split into lines at each 10 (newline).
 *
 * LCDtextWidth(): the widest line's width, the sum of its cells' widths
 * (advance * size; 6 * size for the built-in font, whose cells include their
 * blank sixth column; a replacement glyph counts as drawn; 13 counts 0).
 * LCDtextHeight(): the number of lines (one more than the newlines) times the
 * line height times the size (8 * size for the built-in font).
 *
 * So the cells of a string drawn with LCDdrawstringUTF8(x, y, s) cover
 * exactly the columns x to x + width - 1 and rows y to y + height - 1, when
 * it neither wraps nor leaves the panel: LCDdrawstringUTF8((84 - w) / 2, y, s)
 * centres it. Wrapping is not taken into account; a result past 65535 is
 * given as 65535.
 */
uint16_t LCDtextWidth(const char *s);
uint16_t LCDtextHeight(const char *s);

#ifdef __cplusplus
}
#endif

#endif /* PCD8544_TEXT_H */
