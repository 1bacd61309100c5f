"""pcd8544.luma: the panel as a luma.core device, for programs written
against luma.core (Debian: python3-luma.core; PyPI: luma.core).

    from luma.core.render import canvas
    from pcd8544.luma import pcd8544

    device = pcd8544(rotate=0)
    with canvas(device) as draw:
        draw.rectangle(device.bounding_box, outline="white")
        draw.text((4, 4), "Hello", fill="white")

The device follows luma.core's device contract: mode "1", 84 x 48 (48 x 84
with rotate 1 or 3), size, bounding_box, display(image), show(), hide(),
contrast(level), clear(), cleanup(), persist, rotate, preprocess(). As on
every luma device a set pixel of the image ("white", 1) is a lit one, and a
lit pixel on this LCD is dark: luma programs look as they do on their
other displays. Drawing goes through the driver (pcd8544.Display), so it
runs on the emulated panel and on a real one alike.

Not supported: luma's serial interfaces (the pins are given here, and
command()/data() do nothing: the driver talks to the controller),
framebuffer diffing (every display() sends the whole frame, 504 bytes), and
the colour modes ("RGB", "RGBA"): other images are converted with Pillow's
convert("1"), which dithers.
"""
from __future__ import annotations

import typing

from luma.core.device import device as _luma_device
from luma.core.interface.serial import noop as _noop_interface
from PIL import Image

from . import DEFAULT_PINS as _DEFAULT_PINS
from . import HEIGHT as _HEIGHT
from . import WIDTH as _WIDTH
from . import Display as _Display
from . import _pcd8544 as _c

__all__ = ["pcd8544"]

# Pillow's mode "1" bytes have a set bit for white; the loader takes a set
# bit as light, luma as lit (dark here): every bit turned over.
_INVERT = bytes(255 - b for b in range(256))


class pcd8544(_luma_device):  # type: ignore[misc]  # luma.core has no type hints
    """The PCD8544 panel as a luma.core device.

    rotate: 0 (default), 1, 2 or 3 quarter turns clockwise, as luma's
    devices take it. pins, contrast (the controller's Vop, 0-127),
    backlight_pin and backlight_active_low: as pcd8544.Display.init(); the
    backlight is switched on when a pin is given. spi (an SPI channel, 0 or
    1), dc, rst and spi_speed: the SPI link, as Display(spi=...) takes them,
    in place of the five pins. Any other keyword argument is a TypeError.
    The panel is set up at once; RuntimeError if its GPIO cannot be.
    """

    def __init__(self, rotate: int = 0, pins: typing.Iterable[int] = _DEFAULT_PINS,
                 contrast: int = 45, backlight_pin: int | None = None,
                 backlight_active_low: bool = False, spi: int | None = None,
                 dc: int = _DEFAULT_PINS[2], rst: int = _DEFAULT_PINS[4],
                 spi_speed: int = 4000000) -> None:
        if rotate not in (0, 1, 2, 3):
            raise ValueError(f"rotate is {rotate!r}: 0, 1, 2 or 3 quarter turns")
        self._panel = _Display().init(pins, contrast, backlight_pin, backlight_active_low,
                                      spi=spi, dc=dc, rst=rst, spi_speed=spi_speed)
        super().__init__(serial_interface=_noop_interface())
        self.capabilities(_WIDTH, _HEIGHT, rotate, mode="1")
        self._backlight = backlight_pin is not None
        if self._backlight:
            self._panel.backlight(True)

    def display(self, image: Image.Image) -> None:
        """Sends a Pillow image of the device's size: a set pixel (white) dark
        on the panel. ValueError for another size."""
        if tuple(image.size) != tuple(self.size):
            raise ValueError(f"the image is {image.size[0]} x {image.size[1]}; "
                             f"the device is {self.size[0]} x {self.size[1]}")
        if image.mode != "1":
            image = image.convert("1")
        image = self.preprocess(image)
        _c.load_image_rows(image.tobytes().translate(_INVERT))
        self._panel.show()

    def show(self) -> None:
        """Wakes the panel out of power-down (after hide())."""
        self._panel.power_up()

    def hide(self) -> None:
        """Puts the panel in power-down: the glass blank, the picture kept."""
        self._panel.power_down()

    def contrast(self, level: int) -> None:
        """luma's contrast level, 0-255, as the controller's Vop 0-127 (level // 2)."""
        if not 0 <= level <= 255:
            raise ValueError(f"contrast level {level}: 0-255")
        self._panel.contrast(level // 2)

    def cleanup(self) -> None:
        """At the end (luma calls it at exit): unless persist is set, the
        panel cleared, put in power-down and its backlight switched off."""
        if not self.persist:
            self.clear()
            self.hide()
            if self._backlight:
                self._panel.backlight(False)
        self._serial_interface.cleanup()
