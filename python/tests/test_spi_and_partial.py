"""The SPI link and partial refresh from Python: Display(spi=...) puts the
same picture on the emulated glass as the bit-banged link, its speed rule and
its failures raise, and display_changed() leaves the glass equal to the
frame buffer."""
import pytest

import pcd8544
from conftest import buffer_picture, emulated_only, run_python

pytestmark = emulated_only()


def glass_picture():
    return "\n".join(pcd8544.emulator.ascii().splitlines())


# Draws, shows, changes a little, sends the change; prints whether the glass
# showed the frame buffer each time, and the faults.
SCRIPT = """
import pcd8544
def buffer_picture(data):
    data = bytes(data)
    return "\\n".join("".join("#" if data[x + y // 8 * 84] >> (y % 8) & 1 else "."
                               for x in range(84)) for y in range(48))
lcd = {display}
lcd.clear()
lcd.text(0, 0, "SPI 12:34")
lcd.fill_circle(60, 30, 9)
lcd.show()
glass = lambda: "\\n".join(pcd8544.emulator.ascii().splitlines())
first = glass() == buffer_picture(lcd.buffer)
lcd.fill_rect(0, 0, 30, 8, 0)
lcd.text(0, 0, "12:35")
lcd.display_changed()
print(first, glass() == buffer_picture(lcd.buffer), pcd8544.emulator.frame_count(),
      pcd8544.emulator.faults())
"""


@pytest.mark.parametrize("display", [
    "pcd8544.Display(spi=0, dc=2, rst=4, contrast=45)",
    "pcd8544.Display(spi=0, spi_speed=1000000)",
    "pcd8544.Display().init(spi=1)",
    "pcd8544.Display().init()",
])
def test_both_links_show_the_frame_buffer(display, tmp_path):
    run = run_python(SCRIPT.format(display=display), tmp_path)
    assert run.returncode == 0, run.stderr
    assert run.stdout == "True True 2 []\n"


def test_spi_speed_above_the_panels_limit_is_refused():
    for speed in (0, 4000001, -1):
        with pytest.raises(ValueError, match="1 to 4000000 Hz"):
            pcd8544.Display(spi=0, spi_speed=speed)


def test_a_channel_the_pi_lacks_raises_with_the_backends_message(tmp_path):
    run = run_python("import pcd8544\n"
                     "try:\n"
                     "    pcd8544.Display(spi=2)\n"
                     "except RuntimeError as e:\n"
                     "    print(e)\n", tmp_path)
    assert run.returncode == 0, run.stderr
    assert run.stdout == "pcd8544-emu: wiringPiSPISetup: no SPI channel 2 (0 for CE0, 1 for CE1)\n"


def test_display_changed_after_drawing_and_writing_the_buffer(lcd):
    lcd.show()
    lcd.pixel(3, 3)
    lcd.buffer[84 * 5 + 83] = 0x81
    frames = pcd8544.emulator.frame_count()
    lcd.display_changed()
    assert pcd8544.emulator.frame_count() == frames + 1
    assert glass_picture() == buffer_picture(lcd.buffer)
    lcd.upside_down(1)
    try:
        lcd.display_changed()
        rows = pcd8544.emulator.ascii().splitlines()
        assert (rows[44][80], rows[7][0], rows[0][0], rows[3][3]) == ("#", "#", "#", ".")
    finally:
        lcd.upside_down(0)
        lcd.show()
