"""The frame buffer as a buffer without a copy, and Pillow images drawn in it."""
import pytest

import pcd8544
from conftest import buffer_picture, picture

numpy = pytest.importorskip("numpy")


def test_buffer_is_the_drivers_frame_buffer_both_ways(lcd):
    view = lcd.buffer
    assert (len(view), view.readonly, view.format) == (504, False, "B")
    lcd.pixel(3, 9)  # bank 1, bit 1
    assert view[84 + 3] == 0x02
    view[84 * 5 + 83] = 0x80  # the bottom-right pixel
    assert lcd.get_pixel(83, 47) == 1


def test_numpy_shares_the_buffer(lcd):
    banks = numpy.frombuffer(lcd.buffer, numpy.uint8).reshape(pcd8544.HEIGHT // 8, pcd8544.WIDTH)
    banks[2, 10:12] = 0xFF  # columns 10 and 11, rows 16-23
    assert buffer_picture(lcd.buffer, 9, 15, 4, 10) == picture(
        "....", ".##.", ".##.", ".##.", ".##.", ".##.", ".##.", ".##.", ".##.", "....")
    lcd.clear()
    assert not banks.any()


PIL = pytest.importorskip("PIL.Image")


def test_draw_image_black_is_dark(lcd):
    image = PIL.new("1", (84, 48), 1)
    for xy in [(0, 0), (9, 1), (83, 47)]:
        image.putpixel(xy, 0)
    lcd.fill_rect(20, 20, 5, 5)  # replaced, not drawn over
    lcd.draw_image(image)
    dark = {(x, y) for x in range(84) for y in range(48) if lcd.get_pixel(x, y)}
    assert dark == {(0, 0), (9, 1), (83, 47)}


def test_other_modes_are_converted(lcd):
    image = PIL.new("L", (84, 48), 255)
    image.paste(0, (8, 0, 16, 48))
    lcd.draw_image(image)
    assert buffer_picture(lcd.buffer, 6, 0, 12, 1) == "..########.."


def test_image_of_another_size_is_refused(lcd):
    with pytest.raises(ValueError, match="84 x 48"):
        lcd.draw_image(PIL.new("1", (48, 84)))
