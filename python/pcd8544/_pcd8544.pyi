"""The PCD8544 driver, linked with one GPIO backend (see BACKEND).

The package pcd8544 wraps this module; use pcd8544.Display. Numbers are
taken as the driver's unsigned 8-bit values (the low 8 bits, as C converts),
so -3 is 253. Colours: 1 dark, 0 light.
"""
from typing import Final, Literal, Sequence

from _typeshed import ReadableBuffer, WriteableBuffer


WIDTH: Final[int]
"""84: the panel's width in pixels."""
HEIGHT: Final[int]
"""48: the panel's height in pixels."""
BANKS: Final[int]
"""6: the frame buffer's banks of 8 rows."""
BACKEND: Final[str]
"""The GPIO backend linked in: "emulated", "gpiod" or "wiringpi"."""
EMULATED: Final[bool]
"""Whether the emulated panel's own calls (the submodule emulator) are there."""
LOGO: Final[bytes]
"""The built-in logo as a frame buffer's 504 bytes."""
_FontName = Literal["small", "text", "digits"]
FONTS: Final[tuple[_FontName, _FontName, _FontName]]
"""The shipped fonts' names, for set_font(); None is the built-in font."""
DISPLAY_BLANK: Final[int]
"""Display mode: all pixels light, the frame untouched."""
DISPLAY_NORMAL: Final[int]
"""Display mode: the frame as drawn (the mode init() sets)."""
DISPLAY_ALLON: Final[int]
"""Display mode: all pixels dark, the frame untouched."""
DISPLAY_INVERSE: Final[int]
"""Display mode: the frame with dark and light swapped."""
DRAW_NORMAL: Final[int]
"""Drawing mode: colour 1 sets a pixel, 0 clears it (the mode at start)."""
DRAW_XOR: Final[int]
"""Drawing mode: every pixel a call draws is flipped, whatever the colour."""

def setup_gpio() -> None:
    """Sets up the GPIO backend (wiringPiSetup()).

    Raises RuntimeError with the backend's own message when that fails.
    """

def init(sclk: int, din: int, dc: int, cs: int, rst: int, contrast: int) -> None:
    """LCDInit(): stores the five pins, pulses reset and configures the
    controller with the given contrast (Vop, 0-127). Neither clears nor sends
    the frame buffer."""

def init_spi(channel: int, dc: int, rst: int, contrast: int) -> None:
    """LCDInitSPI(): opens SPI channel 0 or 1 (CE0, CE1), makes dc and rst
    outputs, pulses reset and configures the controller; every later
    transfer goes over SPI. Raises RuntimeError with the backend's message
    when the channel cannot be opened (or the backend has no SPI calls)."""

def spi_speed(hz: int) -> None:
    """LCDsetSPISpeed(): the SPI clock of the next init_spi(), 1 to 4000000 Hz
    (the default); anything else raises ValueError and changes nothing."""

def display_changed() -> None:
    """Sends only the bytes that differ from what the panel was last sent
    (LCDdisplayChanged()); the whole frame after a set-up or a change of
    mounting. On the emulated panel this ends a frame, as show() does."""

def contrast(value: int) -> None:
    """Sets the controller's contrast (Vop), 0-127; more is taken as 127. Takes effect at once."""

def show() -> None:
    """Sends the whole frame buffer to the panel (LCDdisplay()). On the
    emulated panel this ends a frame: live view, PCD8544_EMU_PNG, the sheet,
    PCD8544_EMU_EXIT_AFTER."""

def clear() -> None:
    """Clears the frame buffer (all light) and homes the text cursor. Sends nothing."""

def pixel(x: int, y: int, color: int = 1) -> None:
    """Sets (color 1) or clears (color 0) one pixel; off the panel: nothing."""

def get_pixel(x: int, y: int) -> int:
    """The frame buffer's pixel: 1 dark, 0 light (and 0 off the panel)."""

def buffer() -> memoryview:
    """The frame buffer itself as a writable memoryview of 504 bytes: 6 banks
    of 84 column bytes, bit 0 the top row of its bank, a set bit dark."""

def load_image_rows(rows: ReadableBuffer) -> None:
    """Replaces the frame buffer with an 84 x 48 picture given as Pillow's
    mode "1" bytes (Image.tobytes(): rows of 11 bytes, the most significant
    bit leftmost, a set bit light). Raises ValueError for any other length."""

def text(x: int, y: int, text: str | bytes) -> None:
    """Draws text with its first cell's top-left pixel at (x, y)
    (LCDdrawstring()): 6 x 8 cells, wrapping at the right edge, '\\n'
    starting a new line. A str is drawn in code page 437's characters ('?'
    for any other); bytes are the font's codes as they stand. Raises
    ValueError for a NUL, TypeError for any other type."""

def write(text: str | bytes) -> None:
    """Draws text at the text cursor and moves it on (LCDwrite() per code)."""

def char(x: int, y: int, c: int | str | bytes) -> None:
    """Draws one 6 x 8 cell at (x, y) (LCDdrawchar()): a one-character str
    or a font code. A cell past column 78 or below row 47 is not drawn."""

def cursor(x: int, y: int) -> None:
    """Places the text cursor for write()."""

def set_font(name: _FontName | None = None) -> None:
    """Chooses the font of the text calls (LCDsetFont()): one of FONTS
    ("small" 4 x 6, "text" proportional 11 rows a line, "digits" 12 x 24),
    or None for the built-in 6 x 8 font. With a font, char(), text() and
    write() take a str as Latin-1 ('?' for other characters) and bytes as
    Latin-1 code points; text_utf8() takes any text. Raises ValueError for
    another name."""

def text_utf8(x: int, y: int, text: str | bytes) -> None:
    """Draws text as UTF-8 at (x, y) in the font in use (LCDdrawstringUTF8()).
    With the built-in font characters show as their code page 437 glyphs; a
    character the font lacks, and malformed UTF-8 in bytes, draw one
    replacement glyph each. Raises ValueError for a NUL."""

def utf8_mode(on: bool) -> None:
    """UTF-8 mode for write() and text() (LCDsetUTF8()): their bytes are
    decoded as UTF-8, a sequence gathered across calls; a str goes as UTF-8."""

def text_width(text: str | bytes) -> int:
    """The width in columns of the text's widest line in the font and size in
    use (LCDtextWidth()): the sum of its cells' advances."""

def text_height(text: str | bytes) -> int:
    """The text's height in rows (LCDtextHeight()): its lines (one more than
    its newlines) times the line height, in the font and size in use."""

def line(x0: int, y0: int, x1: int, y1: int, color: int = 1) -> None:
    """Draws the line from (x0, y0) to (x1, y1), both ends included."""

def rect(x: int, y: int, w: int, h: int, color: int = 1) -> None:
    """Draws the outline of the w x h rectangle whose top-left pixel is (x, y)."""

def fill_rect(x: int, y: int, w: int, h: int, color: int = 1) -> None:
    """Fills the w x h rectangle whose top-left pixel is (x, y)."""

def circle(x0: int, y0: int, r: int, color: int = 1) -> None:
    """Draws the outline of the circle of radius r around (x0, y0)."""

def fill_circle(x0: int, y0: int, r: int, color: int = 1) -> None:
    """Draws the disc of radius r around (x0, y0)."""

def hline(x: int, y: int, w: int, color: int = 1) -> None:
    """Draws the horizontal line of w pixels from (x, y) to the right (LCDdrawhline())."""

def vline(x: int, y: int, h: int, color: int = 1) -> None:
    """Draws the vertical line of h pixels from (x, y) down (LCDdrawvline())."""

def triangle(x0: int, y0: int, x1: int, y1: int, x2: int, y2: int, color: int = 1) -> None:
    """Draws the outline of the triangle (x0, y0), (x1, y1), (x2, y2): its three lines."""

def fill_triangle(x0: int, y0: int, x1: int, y1: int, x2: int, y2: int, color: int = 1) -> None:
    """Fills the triangle: in every row, from its outline's leftmost to its rightmost pixel."""

def round_rect(x: int, y: int, w: int, h: int, r: int, color: int = 1) -> None:
    """Draws the outline of the w x h rectangle at (x, y) with corners of
    radius r, cut to (min(w, h) - 1) // 2."""

def fill_round_rect(x: int, y: int, w: int, h: int, r: int, color: int = 1) -> None:
    """Fills the w x h rectangle at (x, y) with corners of radius r, cut as for round_rect()."""

def ellipse(x0: int, y0: int, rx: int, ry: int, color: int = 1) -> None:
    """Draws the outline of the ellipse with radii rx (across) and ry (down) around (x0, y0)."""

def fill_ellipse(x0: int, y0: int, rx: int, ry: int, color: int = 1) -> None:
    """Fills the ellipse with radii rx and ry around (x0, y0)."""

def polygon(points: Sequence[tuple[int, int]], color: int = 1) -> None:
    """Draws the closed outline through the points, (x, y) pairs: each to the next, the last back to the first."""

def fill_polygon(points: Sequence[tuple[int, int]], color: int = 1) -> None:
    """Fills the polygon: its outline and every pixel whose centre is inside by the even-odd rule."""

def rotation(turns: int) -> None:
    """Quarter turns clockwise, 0-3: drawing, get_pixel(), text wrapping and the clip window then work on the turned panel (48 x 84 for 1 and 3)."""

def width() -> int:
    """The turned panel's width: 84, or 48 turned by one or three."""

def height() -> int:
    """The turned panel's height: 48, or 84 turned by one or three."""

def draw_mode(mode: int) -> None:
    """DRAW_NORMAL, or DRAW_XOR: every pixel a call draws is flipped once, whatever the colour (text flips its ink only)."""

def clip(x0: int, y0: int, x1: int, y1: int) -> None:
    """Confines drawing to columns x0-x1 and rows y0-y1, both included, in the turned coordinates."""

def reset_clip() -> None:
    """The clip window back to the whole panel."""

def scroll(dx: int, dy: int = 0) -> None:
    """Moves the content within the clip window dx columns right and dy rows down, clearing what is uncovered."""

def draw_target(buffer: WriteableBuffer | None) -> None:
    """Draws into buffer (504 writable bytes in the frame buffer's layout) instead of the frame buffer; None goes back to it."""

def bias(bias: int) -> None:
    """The controller's bias system, 0-7 (the set-up's is 4), kept through contrast changes, sleep and set-up."""

def temperature_coefficient(tc: int) -> None:
    """The controller's temperature coefficient of Vop, 0-3 (0 at start)."""

def bitmap(x: int, y: int, data: ReadableBuffer, w: int, h: int, color: int = 1) -> None:
    """Draws a w x h bitmap with its top-left pixel at (x, y): banded bytes
    like the frame buffer's, w * ceil(h / 8) of them (img2bitmap writes such
    tables). Set bits are drawn in color, clear bits leave the frame buffer
    as it is. Raises ValueError for a buffer too short or not contiguous."""

def logo() -> None:
    """Replaces the frame buffer with the built-in logo and sends it
    (LCDshowLogo()); a frame, as show() is."""

def display_mode(mode: int) -> None:
    """Sets the controller's display mode: DISPLAY_BLANK, DISPLAY_NORMAL,
    DISPLAY_ALLON or DISPLAY_INVERSE. Takes effect at once; the frame buffer
    is not touched."""

def power_down() -> None:
    """Puts the controller in power-down (the glass goes blank)."""

def power_up() -> None:
    """Wakes the controller, back in the display mode and contrast in force."""

def text_color(color: int) -> None:
    """Text colour: 1 dark ink on light cells (as init() sets), 0 light ink on dark cells."""

def text_size(size: int) -> None:
    """Text size, 1-4 (0 is taken as 1, more as 4): each pixel of a cell
    drawn as a size x size block, the cursor moving by the larger cell."""

def upside_down(on: bool) -> None:
    """Turns the picture by 180 degrees as frames are sent (for a panel mounted upside down)."""

def backlight_pin(pin: int) -> None:
    """Names the pin that drives the backlight and makes it an output."""

def backlight(on: bool) -> None:
    """Switches the backlight (nothing without a backlight pin)."""

def backlight_active_low(on: bool) -> None:
    """For boards whose backlight lights when its pin is low: backlight(True) then drives it low."""

class _Emulator:
    """The submodule emulator: the emulated panel behind the GPIO calls
    (present where EMULATED is true)."""

    @staticmethod
    def frame() -> None:
        """Ends a frame now, as a show() does: live view, PNG, sheet, exit-after count."""
    @staticmethod
    def frame_count() -> int:
        """Frames ended so far."""
    @staticmethod
    def pixel(x: int, y: int) -> int:
        """The glass now: 1 dark, 0 light, -1 off the panel."""
    @staticmethod
    def ascii() -> str:
        """The glass as 48 lines of 84 characters, '#' dark and '.' light, each ended by '\\n'."""
    @staticmethod
    def write_png(path: str, scale: int = 4) -> None:
        """Writes the glass as a PNG in the panel's colours, scale (1-64)
        image pixels per panel pixel. Raises RuntimeError when it cannot."""
    @staticmethod
    def fault_count() -> int:
        """Protocol faults recorded since the start (or the last clear_faults())."""
    @staticmethod
    def faults() -> list[str]:
        """The recorded protocol faults, one line each."""
    @staticmethod
    def clear_faults() -> None:
        """Forgets the recorded faults."""

emulator: _Emulator
"""The emulated panel's own calls (only where EMULATED is true)."""
