"""pcd8544: the pcd8544_rpi driver for 84 x 48 PCD8544 (Nokia 5110) LCD panels.

The driver itself, compiled, with the GPIO backend the build chose: the
kernel's GPIO character device (gpiod) on a Raspberry Pi, or the emulated
panel elsewhere (see BACKEND). Drawing goes into the frame buffer; show()
sends it to the panel::

    import pcd8544

    lcd = pcd8544.Display()
    lcd.init(contrast=45)
    lcd.clear()
    lcd.text(0, 0, "Hello, panel")
    lcd.line(0, 10, 83, 10)
    lcd.show()

Coordinates, sizes and colours are taken modulo 256, as the driver's 8-bit
arguments are in C: a shape that runs off the left or top edge wraps and is
clipped there. Colour 1 (BLACK) is a dark pixel, 0 (WHITE) a light one.

There is one panel per process: every Display is a handle on the same
driver state. The calls hold the interpreter lock; draw and show from one
thread.

With the emulated panel, ``pcd8544.emulator`` reads what the glass shows
(None with a real backend).
"""
from __future__ import annotations

import typing

from . import _pcd8544 as _c
from ._pcd8544 import (BACKEND, DISPLAY_ALLON, DISPLAY_BLANK, DISPLAY_INVERSE, DISPLAY_NORMAL,
                       DRAW_NORMAL, DRAW_XOR, EMULATED, FONTS, HEIGHT, LOGO, WIDTH, delay)

__all__ = ["Display", "EmulatedPanel", "emulator", "delay", "BACKEND", "EMULATED",
           "WIDTH", "HEIGHT", "BLACK", "WHITE", "LOGO", "DISPLAY_BLANK", "DISPLAY_NORMAL",
           "DISPLAY_ALLON", "DISPLAY_INVERSE", "FONTS", "DRAW_NORMAL", "DRAW_XOR"]

BLACK: typing.Final = 1
"""The colour of a dark pixel."""
WHITE: typing.Final = 0
"""The colour of a light pixel."""
DEFAULT_PINS: typing.Final[tuple[int, int, int, int, int]] = (0, 1, 2, 3, 4)
"""SCLK, DIN, DC, CE and RST in wiringPi numbers: BCM GPIO 17, 18, 27, 22, 23."""


class _Image(typing.Protocol):
    """What draw_image() takes: a Pillow image (PIL.Image.Image)."""

    @property
    def size(self) -> tuple[int, int]: ...
    @property
    def mode(self) -> str: ...
    def convert(self, mode: str) -> _Image: ...
    def tobytes(self) -> bytes: ...


_Display = typing.TypeVar("_Display", bound="Display")


class Display(_c.Driver):
    """The panel: set-up, drawing into the frame buffer, and sending it.

    Nothing reaches the glass until show() (or logo(), or display_changed()).
    Drawing methods take color=1 (dark) unless given 0 (light). Every call
    of the driver is a method (the static methods of _pcd8544.Driver).

    Display() is set up with init(). Display(spi=0, dc=2, rst=4,
    contrast=45) sets up at once over the SPI link instead: the bytes go
    through SPI channel spi (0 for CE0, 1 for CE1), DC and RST stay GPIO
    pins; every other call works as over the bit-banged link.
    """

    def __init__(self, spi: int | None = None, dc: int = DEFAULT_PINS[2],
                 rst: int = DEFAULT_PINS[4], contrast: int = 45,
                 spi_speed: int = 4000000) -> None:
        super().__init__()
        if spi is not None:
            self.init(contrast=contrast, spi=spi, dc=dc, rst=rst, spi_speed=spi_speed)

    def init(self: _Display, pins: typing.Iterable[int] = DEFAULT_PINS, contrast: int = 45,
             backlight_pin: int | None = None, backlight_active_low: bool = False,
             spi: int | None = None, dc: int = DEFAULT_PINS[2], rst: int = DEFAULT_PINS[4],
             spi_speed: int = 4000000) -> _Display:
        """Sets up GPIO and the panel: wiringPiSetup(), then LCDInit().

        pins: SCLK, DIN, DC, CE (chip select) and RST, in the GPIO library's
        numbering (wiringPi's on the Pi's header); ValueError unless five.
        contrast: the controller's Vop, 0-127. backlight_pin: an optional
        sixth pin for the backlight, made an output and then switched with
        backlight(); backlight_active_low for a board whose backlight lights
        when that pin is low. Raises RuntimeError with the backend's message
        when GPIO cannot be set up. The frame buffer is neither cleared nor
        sent. Returns the Display.

        spi: an SPI channel, 0 or 1, for the SPI link (LCDInitSPI()) in place
        of the five pins: then dc and rst are the DC and RST pins (by default
        DEFAULT_PINS' 2 and 4) and spi_speed the clock in Hz (1 to 4000000,
        the default; any other raises ValueError). Raises RuntimeError with
        the backend's message when the channel cannot be opened.
        """
        if spi is None:
            five = tuple(pins)
            if len(five) != 5:
                raise ValueError("pins: SCLK, DIN, DC, CE and RST, five in all")
        else:
            _c.spi_speed(spi_speed)
        _c.setup_gpio()
        if spi is None:
            _c.init(five[0], five[1], five[2], five[3], five[4], contrast)
        else:
            _c.init_spi(spi, dc, rst, contrast)
        if backlight_pin is not None:
            self.backlight_active_low(backlight_active_low)
            self.backlight_pin(backlight_pin)
        return self

    @property
    def buffer(self) -> memoryview:
        """The frame buffer: a writable memoryview of its 504 bytes, no copy.

        6 banks of 84 column bytes; pixel (x, y) is bit y % 8 of byte
        x + (y // 8) * 84, a set bit dark. For numpy:
        ``numpy.frombuffer(lcd.buffer, numpy.uint8).reshape(6, 84)``.
        """
        return _c.buffer()

    def draw_image(self, image: _Image) -> None:
        """Replaces the frame buffer with a Pillow image of 84 x 48 pixels.

        ValueError for another size. Black pixels are dark. An image in
        another mode than "1" is converted with Pillow's convert("1"), which
        dithers grey levels.
        """
        if tuple(image.size) != (WIDTH, HEIGHT):
            raise ValueError(f"the image is {image.size[0]} x {image.size[1]}; "
                             f"the panel is {WIDTH} x {HEIGHT}")
        if image.mode != "1":
            image = image.convert("1")
        _c.load_image_rows(image.tobytes())

    def show_image(self, image: _Image) -> None:
        """Draws a Pillow image of the panel's size (draw_image()) and sends it."""
        self.draw_image(image)
        self.show()


class EmulatedPanel(_c.Emulator):
    """What the emulated panel shows and recorded, for a script's own checks.

    The glass is what the panel shows after the last transfer, in its display
    mode and power state: not the frame buffer. Its calls (the static methods
    of _pcd8544.Emulator) are there where EMULATED is true.
    """

    def image(self) -> _Image:
        """The glass as a Pillow image (PIL.Image.Image), mode "1", 84 x 48:
        black where dark. Needs Pillow (pip's extra pcd8544[image]; Debian:
        python3-pil): ModuleNotFoundError naming it otherwise."""
        try:
            from PIL import Image
        except ModuleNotFoundError as missing:
            raise ModuleNotFoundError(
                "EmulatedPanel.image() needs Pillow: pip install 'pcd8544[image]' (or Pillow; "
                "Debian: apt-get install python3-pil)", name="PIL") from missing

        art = self.ascii().replace("\n", "")
        picture: _Image = Image.frombytes(
            "L", (WIDTH, HEIGHT), bytes(0 if c == "#" else 255 for c in art)).convert("1")
        return picture


emulator: EmulatedPanel | None = EmulatedPanel() if EMULATED else None
"""The emulated panel (an EmulatedPanel), or None with a real GPIO backend."""
