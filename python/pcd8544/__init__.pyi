"""pcd8544: the pcd8544_rpi driver for 84 x 48 PCD8544 (Nokia 5110) LCD panels.

Drawing goes into the frame buffer; show() sends it to the panel. Numbers
are taken modulo 256 as the driver's 8-bit arguments are in C. Colour 1
(BLACK) is a dark pixel, 0 (WHITE) a light one. One panel per process:
every Display is a handle on the same driver state.
"""
from typing import Final, Iterable, Literal, Protocol, Sequence

from _typeshed import ReadableBuffer, WriteableBuffer
from typing_extensions import Self

__all__ = ["Display", "EmulatedPanel", "emulator", "delay", "BACKEND", "EMULATED",
           "WIDTH", "HEIGHT", "BLACK", "WHITE", "LOGO", "DISPLAY_BLANK", "DISPLAY_NORMAL",
           "DISPLAY_ALLON", "DISPLAY_INVERSE", "FONTS", "DRAW_NORMAL", "DRAW_XOR"]

WIDTH: Final[int]
"""84: the panel's width in pixels."""
HEIGHT: Final[int]
"""48: the panel's height in pixels."""
BACKEND: Final[str]
"""The GPIO backend linked in: "emulated", "gpiod" or "wiringpi"."""
EMULATED: Final[bool]
"""Whether the emulated panel's own calls (pcd8544.emulator) are there."""
BLACK: Final = 1
"""The colour of a dark pixel."""
WHITE: Final = 0
"""The colour of a light pixel."""
LOGO: Final[bytes]
"""The built-in logo as a frame buffer's 504 bytes."""
_FontName = Literal["small", "text", "digits"]
FONTS: Final[tuple[_FontName, _FontName, _FontName]]
"""The shipped fonts' names, for Display.set_font(); None is the built-in font."""
DEFAULT_PINS: Final[tuple[int, int, int, int, int]]
"""SCLK, DIN, DC, CE and RST in wiringPi numbers: BCM GPIO 17, 18, 27, 22, 23."""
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

class _Image(Protocol):
    """What draw_image() takes: a Pillow image (PIL.Image.Image)."""

    @property
    def size(self) -> tuple[int, int]: ...
    @property
    def mode(self) -> str: ...
    def convert(self, mode: str) -> "_Image": ...
    def tobytes(self) -> bytes: ...

def delay(ms: float) -> None:
    """Waits ms milliseconds, the pause between two frames.

    On the emulated panel with PCD8544_EMU_NO_SLEEP=1 it returns at once, as
    the C programs' delay() does. It ends no frame: show() does.
    """

class Display:
    """The panel: set-up, drawing into the frame buffer, and sending it.

    Nothing reaches the glass until show() (or logo(), or display_changed()).
    Drawing methods take color=1 (dark) unless given 0 (light).
    """

    def __init__(self, spi: int | None = None, dc: int = 2, rst: int = 4, contrast: int = 45,
                 spi_speed: int = 4000000) -> None:
        """Display() is set up with init(). Display(spi=0, dc=2, rst=4,
        contrast=45) sets up at once over the SPI link instead, as
        init(spi=...) does: the bytes go through SPI channel spi (0 for CE0,
        1 for CE1) at spi_speed Hz, DC and RST stay GPIO pins; every other
        call works as over the bit-banged link."""
    def init(self, pins: Iterable[int] = ..., contrast: int = 45,
             backlight_pin: int | None = None, backlight_active_low: bool = False,
             spi: int | None = None, dc: int = 2, rst: int = 4,
             spi_speed: int = 4000000) -> Self:
        """Sets up GPIO and the panel: wiringPiSetup(), then LCDInit().

        pins: SCLK, DIN, DC, CE (chip select) and RST, in the GPIO library's
        numbering (wiringPi's on the Pi's header); ValueError unless five.
        contrast: the controller's Vop, 0-127. backlight_pin: an optional
        sixth pin for the backlight, switched with backlight();
        backlight_active_low for a board whose backlight lights when that
        pin is low. Raises RuntimeError with the backend's message when GPIO
        cannot be set up. The frame buffer is neither cleared nor sent.
        Returns the Display.

        spi: an SPI channel, 0 or 1, for the SPI link (LCDInitSPI()) in place
        of the five pins: then dc and rst are the DC and RST pins (by default
        DEFAULT_PINS' 2 and 4) and spi_speed the clock in Hz (1 to 4000000,
        the default; any other raises ValueError). Raises RuntimeError with
        the backend's message when the channel cannot be opened.
        """
    @staticmethod
    def show() -> None:
        """Sends the whole frame buffer to the panel. On the emulated panel
        this ends a frame (live view, PNG, sheet, exit-after count)."""
    @staticmethod
    def display_changed() -> None:
        """Sends only the bytes that differ from what the panel was last sent
        (LCDdisplayChanged()); the whole frame after a set-up or a change of
        mounting. On the emulated panel this ends a frame, as show() does."""
    @staticmethod
    def clear() -> None:
        """Clears the frame buffer (all light) and homes the text cursor. Sends nothing."""
    @staticmethod
    def contrast(value: int) -> None:
        """Sets the controller's contrast (Vop), 0-127; more is taken as 127. Takes effect at once."""
    @staticmethod
    def pixel(x: int, y: int, color: int = 1) -> None:
        """Sets (color 1) or clears (color 0) one pixel; off the panel: nothing."""
    @staticmethod
    def get_pixel(x: int, y: int) -> int:
        """The frame buffer's pixel: 1 dark, 0 light (and 0 off the panel)."""
    @staticmethod
    def line(x0: int, y0: int, x1: int, y1: int, color: int = 1) -> None:
        """Draws the line from (x0, y0) to (x1, y1), both ends included."""
    @staticmethod
    def rect(x: int, y: int, w: int, h: int, color: int = 1) -> None:
        """Draws the outline of the w x h rectangle whose top-left pixel is (x, y)."""
    @staticmethod
    def fill_rect(x: int, y: int, w: int, h: int, color: int = 1) -> None:
        """Fills the w x h rectangle whose top-left pixel is (x, y)."""
    @staticmethod
    def circle(x0: int, y0: int, r: int, color: int = 1) -> None:
        """Draws the outline of the circle of radius r around (x0, y0)."""
    @staticmethod
    def fill_circle(x0: int, y0: int, r: int, color: int = 1) -> None:
        """Draws the disc of radius r around (x0, y0)."""
    @staticmethod
    def hline(x: int, y: int, w: int, color: int = 1) -> None:
        """Draws the horizontal line of w pixels from (x, y) to the right."""
    @staticmethod
    def vline(x: int, y: int, h: int, color: int = 1) -> None:
        """Draws the vertical line of h pixels from (x, y) down."""
    @staticmethod
    def triangle(x0: int, y0: int, x1: int, y1: int, x2: int, y2: int, color: int = 1) -> None:
        """Draws the outline of the triangle (x0, y0), (x1, y1), (x2, y2): its three lines."""
    @staticmethod
    def fill_triangle(x0: int, y0: int, x1: int, y1: int, x2: int, y2: int,
                      color: int = 1) -> None:
        """Fills the triangle: in every row, from its outline's leftmost to its rightmost pixel."""
    @staticmethod
    def round_rect(x: int, y: int, w: int, h: int, r: int, color: int = 1) -> None:
        """Draws the outline of the w x h rectangle at (x, y) with corners of
        radius r, cut to (min(w, h) - 1) // 2."""
    @staticmethod
    def fill_round_rect(x: int, y: int, w: int, h: int, r: int, color: int = 1) -> None:
        """Fills the w x h rectangle at (x, y) with corners of radius r, cut as for round_rect()."""
    @staticmethod
    def ellipse(x0: int, y0: int, rx: int, ry: int, color: int = 1) -> None:
        """Draws the outline of the ellipse with radii rx (across) and ry (down) around (x0, y0)."""
    @staticmethod
    def fill_ellipse(x0: int, y0: int, rx: int, ry: int, color: int = 1) -> None:
        """Fills the ellipse with radii rx and ry around (x0, y0)."""
    @staticmethod
    def polygon(points: Sequence[tuple[int, int]], color: int = 1) -> None:
        """Draws the closed outline through the points, (x, y) pairs: each to the next, the last back to the first."""
    @staticmethod
    def fill_polygon(points: Sequence[tuple[int, int]], color: int = 1) -> None:
        """Fills the polygon: its outline and every pixel whose centre is inside by the even-odd rule."""
    @staticmethod
    def rotation(turns: int) -> None:
        """Quarter turns clockwise, 0-3: drawing, get_pixel(), text wrapping and the clip window then work on the turned panel (48 x 84 for 1 and 3)."""
    @staticmethod
    def width() -> int:
        """The turned panel's width: 84, or 48 turned by one or three."""
    @staticmethod
    def height() -> int:
        """The turned panel's height: 48, or 84 turned by one or three."""
    @staticmethod
    def draw_mode(mode: int) -> None:
        """DRAW_NORMAL, or DRAW_XOR: every pixel a call draws is flipped once, whatever the colour (text flips its ink only)."""
    @staticmethod
    def clip(x0: int, y0: int, x1: int, y1: int) -> None:
        """Confines drawing to columns x0-x1 and rows y0-y1, both included, in the turned coordinates."""
    @staticmethod
    def reset_clip() -> None:
        """The clip window back to the whole panel."""
    @staticmethod
    def scroll(dx: int, dy: int = 0) -> None:
        """Moves the content within the clip window dx columns right and dy rows down, clearing what is uncovered."""
    @staticmethod
    def draw_target(buffer: WriteableBuffer | None) -> None:
        """Draws into buffer (504 writable bytes in the frame buffer's layout) instead of the frame buffer; None goes back to it."""
    @staticmethod
    def bias(bias: int) -> None:
        """The controller's bias system, 0-7 (the set-up's is 4), kept through contrast changes, sleep and set-up."""
    @staticmethod
    def temperature_coefficient(tc: int) -> None:
        """The controller's temperature coefficient of Vop, 0-3 (0 at start)."""
    @staticmethod
    def text(x: int, y: int, text: str | bytes) -> None:
        """Draws text with its first cell's top-left pixel at (x, y): 6 x 8
        cells, wrapping at the right edge, '\\n' starting a new line. A str is
        drawn in code page 437's characters ('?' for any other); bytes are
        the font's codes as they stand. ValueError for a NUL."""
    @staticmethod
    def write(text: str | bytes) -> None:
        """Draws text at the text cursor and moves it on."""
    @staticmethod
    def char(x: int, y: int, c: int | str | bytes) -> None:
        """Draws one 6 x 8 cell at (x, y): a one-character str or a font code.
        A cell past column 78 or below row 47 is not drawn."""
    @staticmethod
    def cursor(x: int, y: int) -> None:
        """Places the text cursor for write()."""
    @staticmethod
    def set_font(name: _FontName | None = None) -> None:
        """Chooses the font of the text calls: one of FONTS ("small" 4 x 6,
        "text" proportional 11 rows a line, "digits" 12 x 24), or None for
        the built-in 6 x 8 font. With a font, char(), text() and write() take
        a str as Latin-1 ('?' for other characters) and bytes as Latin-1 code
        points; text_utf8() takes any text. ValueError for another name."""
    @staticmethod
    def text_utf8(x: int, y: int, text: str | bytes) -> None:
        """Draws text as UTF-8 at (x, y) in the font in use. With the built-in
        font characters show as their code page 437 glyphs; a character the
        font lacks, and malformed UTF-8 in bytes, draw one replacement glyph
        each. ValueError for a NUL."""
    @staticmethod
    def utf8_mode(on: bool) -> None:
        """UTF-8 mode for write() and text(): their bytes are decoded as
        UTF-8, a sequence gathered across calls; a str goes as UTF-8."""
    @staticmethod
    def text_width(text: str | bytes) -> int:
        """The width in columns of the text's widest line in the font and size
        in use: the sum of its cells' advances."""
    @staticmethod
    def text_height(text: str | bytes) -> int:
        """The text's height in rows: its lines (one more than its newlines)
        times the line height, in the font and size in use."""
    @staticmethod
    def bitmap(x: int, y: int, data: ReadableBuffer, w: int, h: int, color: int = 1) -> None:
        """Draws a w x h bitmap with its top-left pixel at (x, y): banded
        bytes like the frame buffer's, w * ceil(h / 8) of them (img2bitmap
        writes such tables). Set bits are drawn in color, clear bits leave
        the frame buffer as it is. ValueError for too short a buffer."""
    @staticmethod
    def logo() -> None:
        """Replaces the frame buffer with the built-in logo and sends it; a
        frame, as show() is."""
    @staticmethod
    def display_mode(mode: int) -> None:
        """Sets the controller's display mode: DISPLAY_BLANK, DISPLAY_NORMAL,
        DISPLAY_ALLON or DISPLAY_INVERSE. Takes effect at once; the frame
        buffer is not touched."""
    @staticmethod
    def power_down() -> None:
        """Puts the controller in power-down (the glass goes blank)."""
    @staticmethod
    def power_up() -> None:
        """Wakes the controller, back in the display mode and contrast in force."""
    @staticmethod
    def text_color(color: int) -> None:
        """Text colour: 1 dark ink on light cells (as init() sets), 0 light ink on dark cells."""
    @staticmethod
    def text_size(size: int) -> None:
        """Text size, 1-4 (0 is taken as 1, more as 4): each pixel of a cell
        drawn as a size x size block."""
    @staticmethod
    def upside_down(on: bool) -> None:
        """Turns the picture by 180 degrees as frames are sent."""
    @staticmethod
    def backlight_pin(pin: int) -> None:
        """Names the pin that drives the backlight and makes it an output."""
    @staticmethod
    def backlight(on: bool) -> None:
        """Switches the backlight (nothing without a backlight pin)."""
    @staticmethod
    def backlight_active_low(on: bool) -> None:
        """For boards whose backlight lights when its pin is low."""
    @property
    def buffer(self) -> memoryview:
        """The frame buffer: a writable memoryview of its 504 bytes, no copy.

        6 banks of 84 column bytes; pixel (x, y) is bit y % 8 of byte
        x + (y // 8) * 84, a set bit dark.
        """
    def draw_image(self, image: _Image) -> None:
        """Replaces the frame buffer with a Pillow image of 84 x 48 pixels
        (ValueError for another size). Black pixels are dark; an image in
        another mode than "1" is converted with convert("1"), which dithers."""
    def show_image(self, image: _Image) -> None:
        """Draws a Pillow image of the panel's size (draw_image()) and sends it."""

class EmulatedPanel:
    """What the emulated panel shows and recorded, for a script's own checks.

    The glass is what the panel shows after the last transfer, in its display
    mode and power state: not the frame buffer. Only where EMULATED is true.
    """

    @staticmethod
    def frame() -> None:
        """Ends a frame now, as a show() does."""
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
        image pixels per panel pixel. RuntimeError when it cannot."""
    @staticmethod
    def fault_count() -> int:
        """Protocol faults recorded since the start (or the last clear_faults())."""
    @staticmethod
    def faults() -> list[str]:
        """The recorded protocol faults, one line each."""
    @staticmethod
    def clear_faults() -> None:
        """Forgets the recorded faults."""
    def image(self) -> _Image:
        """The glass as a Pillow image (PIL.Image.Image), mode "1", 84 x 48: black where dark."""

emulator: EmulatedPanel | None
"""The emulated panel, or None with a real GPIO backend."""
