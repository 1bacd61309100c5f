"""Every call of the package, as a typed program would make it: checked
with mypy --strict against the stubs. The lines marked type: ignore are
wrong on purpose; with warn_unused_ignores (part of --strict) each must
still be an error, so the stubs cannot have gone loose (Any)."""
import numpy

import pcd8544
from pcd8544 import _pcd8544

lcd: pcd8544.Display = pcd8544.Display().init(pins=(0, 1, 2, 3, 4), contrast=45,
                                              backlight_pin=5, backlight_active_low=True)
lcd = lcd.init()
lcd.clear()
lcd.contrast(50)
lcd.pixel(1, 2)
lcd.pixel(1, 2, pcd8544.WHITE)
dark: int = lcd.get_pixel(1, 2)
lcd.line(0, 0, 83, 47, color=pcd8544.BLACK)
lcd.rect(1, 1, 10, 10)
lcd.fill_rect(2, 2, 5, 5, 0)
lcd.circle(40, 24, 10)
lcd.fill_circle(40, 24, 5, color=1)
lcd.hline(0, 47, 84)
lcd.vline(83, 0, 48, color=0)
lcd.triangle(0, 0, 20, 5, 10, 20)
lcd.fill_triangle(30, 0, 50, 5, 40, 20, pcd8544.WHITE)
lcd.round_rect(0, 20, 30, 20, 4)
lcd.fill_round_rect(40, 20, 30, 20, 4, color=1)
lcd.ellipse(42, 24, 30, 10)
lcd.fill_ellipse(42, 24, 8, 4, 0)
lcd.polygon([(0, 0), (20, 5), (10, 20)])
lcd.fill_polygon(((30, 0), (50, 5), (40, 20), (35, 30)), color=0)
lcd.rotation(1)
turned: tuple[int, int] = (lcd.width(), lcd.height())
lcd.rotation(0)
lcd.draw_mode(pcd8544.DRAW_XOR)
lcd.draw_mode(pcd8544.DRAW_NORMAL)
lcd.clip(10, 10, 40, 30)
lcd.scroll(-2)
lcd.scroll(0, dy=3)
lcd.reset_clip()
offscreen = bytearray(504)
lcd.draw_target(offscreen)
lcd.draw_target(None)
lcd.bias(3)
lcd.temperature_coefficient(1)
lcd.text(0, 0, "Hello")
lcd.text(0, 8, b"\x01\x02")
lcd.write("more")
lcd.write(b"x")
lcd.char(0, 40, "A")
lcd.char(6, 40, 65)
lcd.cursor(0, 16)
fonts: tuple[str, ...] = pcd8544.FONTS
for font in pcd8544.FONTS:
    lcd.set_font(font)
    lcd.text_utf8(0, 0, "Grüße, 12°")
lcd.set_font("digits")
lcd.text_utf8(0, 0, b"12:34")
lcd.set_font()
lcd.set_font(None)
lcd.utf8_mode(True)
lcd.write("é")
lcd.utf8_mode(False)
width: int = lcd.text_width("Hello") + lcd.text_width(b"x")
height: int = lcd.text_height("two\nlines") + lcd.text_height(b"x")
lcd.bitmap(0, 0, pcd8544.LOGO, 84, 48)
lcd.bitmap(0, 0, bytearray(8), 8, 8, color=0)
lcd.display_mode(pcd8544.DISPLAY_INVERSE)
lcd.display_mode(pcd8544.DISPLAY_NORMAL)
lcd.display_mode(pcd8544.DISPLAY_BLANK)
lcd.display_mode(pcd8544.DISPLAY_ALLON)
lcd.power_down()
lcd.power_up()
lcd.text_color(0)
lcd.text_size(2)
lcd.upside_down(True)
lcd.backlight_pin(6)
lcd.backlight(False)
lcd.backlight_active_low(False)
frame: memoryview = lcd.buffer
banks = numpy.frombuffer(lcd.buffer, numpy.uint8).reshape(6, 84)
lcd.show()
lcd.display_changed()
lcd.logo()
pcd8544.delay(10)
pcd8544.delay(0.5)
size: tuple[int, int] = (pcd8544.WIDTH, pcd8544.HEIGHT)
backend: str = pcd8544.BACKEND
emulated: bool = pcd8544.EMULATED
logo: bytes = pcd8544.LOGO
pins: tuple[int, int, int, int, int] = pcd8544.DEFAULT_PINS

if pcd8544.emulator is not None:
    panel: pcd8544.EmulatedPanel = pcd8544.emulator
    panel.frame()
    count: int = panel.frame_count() + panel.fault_count()
    glass: int = panel.pixel(0, 0)
    art: str = panel.ascii()
    panel.write_png("glass.png")
    panel.write_png("glass.png", scale=2)
    faults: list[str] = panel.faults()
    panel.clear_faults()
    picture = panel.image()
    lcd.draw_image(picture)
    lcd.show_image(picture)

# The extension module itself, beneath the package.
_pcd8544.setup_gpio()
_pcd8544.init(0, 1, 2, 3, 4, 45)
_pcd8544.load_image_rows(bytes(11 * 48))
rows: memoryview = _pcd8544.buffer()
banks_count: int = _pcd8544.BANKS
frames: int = _pcd8544.Emulator().frame_count()
_pcd8544.delay(1)
driver = _pcd8544.Driver()
driver.set_font("small")
driver.text_utf8(0, 0, "€")
driver.utf8_mode(False)
measured: int = driver.text_width("ab") + driver.text_height("ab")
driver.set_font(None)
driver.hline(0, 0, 10)
driver.vline(0, 0, 10, 0)
driver.triangle(0, 0, 5, 5, 0, 5)
driver.fill_triangle(0, 0, 5, 5, 0, 5, 1)
driver.round_rect(0, 0, 10, 10, 2)
driver.fill_round_rect(0, 0, 10, 10, 2, 0)
driver.ellipse(20, 20, 5, 3)
driver.fill_ellipse(20, 20, 5, 3, 1)
driver.display_changed()
font_names: tuple[str, str, str] = _pcd8544.FONTS

# The SPI link, on the emulated backend's SPI channel: the same calls after it.
spi_lcd: pcd8544.Display = pcd8544.Display(spi=0, dc=2, rst=4, contrast=45,
                                           spi_speed=1000000)
spi_lcd = pcd8544.Display(spi=1)
spi_lcd = pcd8544.Display().init(spi=0, dc=2, rst=4, contrast=50, spi_speed=4000000,
                                 backlight_pin=5)
spi_lcd.clear()
spi_lcd.fill_round_rect(10, 10, 20, 10, 3)
spi_lcd.show()
spi_lcd.pixel(0, 0)
spi_lcd.display_changed()
_pcd8544.spi_speed(2000000)
_pcd8544.init_spi(0, 2, 4, 45)

# Wrong on purpose: each an error the stubs must report.
lcd.text(0, 0, 42)  # type: ignore[arg-type]
lcd.pixel("1", 2)  # type: ignore[arg-type]
lcd.circle(1, 2)  # type: ignore[call-arg]
lcd.upside_down()  # type: ignore[call-arg]
lcd.bitmap(0, 0, [1, 2], 8, 8)  # type: ignore[arg-type]
not_a_str: str = lcd.get_pixel(0, 0)  # type: ignore[assignment]
lcd.no_such_call()  # type: ignore[attr-defined]
pcd8544.Display().init(contrast="high")  # type: ignore[arg-type]
pcd8544.Display(spi="0")  # type: ignore[arg-type]
lcd.set_font("big")  # type: ignore[arg-type]
lcd.text_utf8(0, 0, 42)  # type: ignore[arg-type]
lcd.utf8_mode()  # type: ignore[call-arg]
not_a_width: str = lcd.text_width("x")  # type: ignore[assignment]
lcd.triangle(0, 0, 1, 1)  # type: ignore[call-arg]
lcd.fill_ellipse(0, 0, 1, 1.5)  # type: ignore[arg-type]
