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

import os
import time

from . import _pcd8544 as _c

__all__ = ["Display", "EmulatedPanel", "emulator", "delay", "BACKEND", "EMULATED",
           "WIDTH", "HEIGHT", "BLACK", "WHITE", "LOGO"]

WIDTH = _c.WIDTH
HEIGHT = _c.HEIGHT
BACKEND = _c.BACKEND
"""The GPIO backend linked in: "emulated", "gpiod" or "wiringpi"."""
EMULATED = _c.EMULATED
"""Whether the emulated panel's own calls (``pcd8544.emulator``) are there."""
BLACK = 1
WHITE = 0
LOGO = _c.LOGO
FONTS = _c.FONTS
"""The shipped fonts' names, for Display.set_font(); None is the built-in font."""
__all__.append("FONTS")
DRAW_NORMAL = _c.DRAW_NORMAL
DRAW_XOR = _c.DRAW_XOR
__all__ += ["DRAW_NORMAL", "DRAW_XOR"]
DEFAULT_PINS = (0, 1, 2, 3, 4)
"""SCLK, DIN, DC, CE and RST in wiringPi numbers: BCM GPIO 17, 18, 27, 22, 23."""

for _name in ("DISPLAY_BLANK", "DISPLAY_NORMAL", "DISPLAY_ALLON", "DISPLAY_INVERSE"):
    if hasattr(_c, _name):
        globals()[_name] = getattr(_c, _name)
        __all__.append(_name)


def delay(ms):
    """Waits ms milliseconds, the pause between two frames.

    On the emulated panel with PCD8544_EMU_NO_SLEEP=1 it returns at once, as
    the C programs' delay() does. It ends no frame: show() does.
    """
    if BACKEND == "emulated" and os.environ.get("PCD8544_EMU_NO_SLEEP") == "1":
        return
    time.sleep(ms / 1000)


def _bind(name):
    """A driver call as a method: the compiled function, its docstring kept."""
    return staticmethod(getattr(_c, name))


class Display:
    """The panel: set-up, drawing into the frame buffer, and sending it.

    Nothing reaches the glass until show() (or logo(), or display_changed()).
    Drawing methods take color=1 (dark) unless given 0 (light).

    Display() is set up with init(). Display(spi=0, dc=2, rst=4,
    contrast=45) sets up at once over the SPI link instead: the bytes go
    through SPI channel spi (0 for CE0, 1 for CE1), DC and RST stay GPIO
    pins; every other call works as over the bit-banged link.
    """

    def __init__(self, spi=None, dc=DEFAULT_PINS[2], rst=DEFAULT_PINS[4], contrast=45,
                 spi_speed=4000000):
        if spi is not None:
            self.init(contrast=contrast, spi=spi, dc=dc, rst=rst, spi_speed=spi_speed)

    def init(self, pins=DEFAULT_PINS, contrast=45, backlight_pin=None,
             backlight_active_low=False, spi=None, dc=DEFAULT_PINS[2], rst=DEFAULT_PINS[4],
             spi_speed=4000000):
        """Sets up GPIO and the panel: wiringPiSetup(), then LCDInit().

        pins: SCLK, DIN, DC, CE (chip select) and RST, in the GPIO library's
        numbering (wiringPi's on the Pi's header). contrast: the controller's
        Vop, 0-127. backlight_pin: an optional sixth pin for the backlight,
        made an output and then switched with backlight();
        backlight_active_low for a board whose backlight lights when that pin
        is low. Raises RuntimeError with the backend's message when GPIO
        cannot be set up. The frame buffer is neither cleared nor sent.
        Returns the Display.

        spi: an SPI channel, 0 or 1, for the SPI link (LCDInitSPI()) in place
        of the five pins: then dc and rst are the DC and RST pins and
        spi_speed the clock in Hz (1 to 4000000, the default; more raises
        ValueError). Raises RuntimeError with the backend's message when the
        channel cannot be opened.
        """
        if spi is None:
            pins = tuple(pins)
            if len(pins) != 5:
                raise ValueError("pins: SCLK, DIN, DC, CE and RST, five in all")
        else:
            _c.spi_speed(spi_speed)
        _c.setup_gpio()
        if spi is None:
            _c.init(*pins, contrast)
        else:
            _c.init_spi(spi, dc, rst, contrast)
        if backlight_pin is not None:
            _c.backlight_active_low(backlight_active_low)
            _c.backlight_pin(backlight_pin)
        return self

    show = _bind("show")
    display_changed = _bind("display_changed")
    clear = _bind("clear")
    contrast = _bind("contrast")
    pixel = _bind("pixel")
    get_pixel = _bind("get_pixel")
    line = _bind("line")
    rect = _bind("rect")
    fill_rect = _bind("fill_rect")
    circle = _bind("circle")
    fill_circle = _bind("fill_circle")
    text = _bind("text")
    write = _bind("write")
    char = _bind("char")
    cursor = _bind("cursor")
    bitmap = _bind("bitmap")
    logo = _bind("logo")
    set_font = _bind("set_font")
    text_utf8 = _bind("text_utf8")
    utf8_mode = _bind("utf8_mode")
    text_width = _bind("text_width")
    text_height = _bind("text_height")

    if hasattr(_c, "display_mode"):
        display_mode = _bind("display_mode")
        power_down = _bind("power_down")
        power_up = _bind("power_up")
        text_color = _bind("text_color")
        text_size = _bind("text_size")
        upside_down = _bind("upside_down")
        backlight_pin = _bind("backlight_pin")
        backlight = _bind("backlight")
        backlight_active_low = _bind("backlight_active_low")

    if hasattr(_c, "triangle"):
        hline = _bind("hline")
        vline = _bind("vline")
        triangle = _bind("triangle")
        fill_triangle = _bind("fill_triangle")
        round_rect = _bind("round_rect")
        fill_round_rect = _bind("fill_round_rect")
        ellipse = _bind("ellipse")
        fill_ellipse = _bind("fill_ellipse")

    rotation = _bind("rotation")
    width = _bind("width")
    height = _bind("height")
    draw_mode = _bind("draw_mode")
    clip = _bind("clip")
    reset_clip = _bind("reset_clip")
    scroll = _bind("scroll")
    polygon = _bind("polygon")
    fill_polygon = _bind("fill_polygon")
    draw_target = _bind("draw_target")
    bias = _bind("bias")
    temperature_coefficient = _bind("temperature_coefficient")

    @property
    def buffer(self):
        """The frame buffer: a writable memoryview of its 504 bytes, no copy.

        6 banks of 84 column bytes; pixel (x, y) is bit y % 8 of byte
        x + (y // 8) * 84, a set bit dark. For numpy:
        ``numpy.frombuffer(lcd.buffer, numpy.uint8).reshape(6, 84)``.
        """
        return _c.buffer()

    def draw_image(self, image):
        """Replaces the frame buffer with a Pillow image of 84 x 48 pixels.

        Black pixels are dark. An image in another mode than "1" is converted
        with Pillow's convert("1"), which dithers grey levels.
        """
        if tuple(image.size) != (WIDTH, HEIGHT):
            raise ValueError(f"the image is {image.size[0]} x {image.size[1]}; "
                             f"the panel is {WIDTH} x {HEIGHT}")
        if image.mode != "1":
            image = image.convert("1")
        _c.load_image_rows(image.tobytes())

    def show_image(self, image):
        """Draws a Pillow image of the panel's size (draw_image()) and sends it."""
        self.draw_image(image)
        _c.show()


class EmulatedPanel:
    """What the emulated panel shows and recorded, for a script's own checks.

    The glass is what the panel shows after the last transfer, in its display
    mode and power state: not the frame buffer.
    """

    frame = staticmethod(_c.emulator.frame) if EMULATED else None
    frame_count = staticmethod(_c.emulator.frame_count) if EMULATED else None
    pixel = staticmethod(_c.emulator.pixel) if EMULATED else None
    ascii = staticmethod(_c.emulator.ascii) if EMULATED else None
    write_png = staticmethod(_c.emulator.write_png) if EMULATED else None
    fault_count = staticmethod(_c.emulator.fault_count) if EMULATED else None
    faults = staticmethod(_c.emulator.faults) if EMULATED else None
    clear_faults = staticmethod(_c.emulator.clear_faults) if EMULATED else None

    def image(self):
        """The glass as a Pillow image, mode "1", 84 x 48: black where dark."""
        from PIL import Image

        art = self.ascii().replace("\n", "")
        return Image.frombytes("L", (WIDTH, HEIGHT),
                               bytes(0 if c == "#" else 255 for c in art)).convert("1")


emulator = EmulatedPanel() if EMULATED else None
"""The emulated panel (an EmulatedPanel), or None with a real GPIO backend."""
