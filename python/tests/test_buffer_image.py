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


# Pillow's mode "1" rows: 11 bytes a row, a set bit light. One dark pixel at
# (0, 0) and one at (83, 47), everything else light.
def _rows():
    rows = numpy.full(11 * 48, 0xFF, numpy.uint8)
    rows[0] = 0x7F
    rows[-1] = 0xEF  # bit 4 of the last byte: column 8 * 10 + 3 = 83
    return rows


def test_image_rows_are_read_through_the_buffers_strides(lcd):
    from pcd8544 import _pcd8544

    wide = numpy.zeros(2 * 11 * 48, numpy.uint8)
    wide[::2] = _rows()
    backwards = _rows()[::-1].copy()
    for view in (wide[::2], backwards[::-1], _rows().reshape(48, 11)):
        lcd.clear()
        _pcd8544.load_image_rows(view)
        dark = {(x, y) for x in range(84) for y in range(48) if lcd.get_pixel(x, y)}
        assert dark == {(0, 0), (83, 47)}, view.strides


# A reversed view whose first element is the last readable byte before a page
# that cannot be read: its other bytes lie before it, never after.
REVERSED_AT_A_PAGE_END = """
import ctypes, mmap, numpy, pcd8544
from pcd8544 import _pcd8544
page = mmap.PAGESIZE
memory = mmap.mmap(-1, 2 * page)
start = ctypes.addressof(ctypes.c_char.from_buffer(memory))
libc = ctypes.CDLL(None, use_errno=True)
libc.mprotect.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int]
assert libc.mprotect(start + page, page, 0) == 0  # PROT_NONE
readable = numpy.frombuffer(memory, numpy.uint8, count=page)
readable[:] = 0xFF
readable[page - 1] = 0x7F  # the view's first byte: pixel (0, 0) dark
lcd = pcd8544.Display().init()
_pcd8544.load_image_rows(readable[page - 528:][::-1])
print(sorted((x, y) for x in range(84) for y in range(48) if lcd.get_pixel(x, y)))
"""


def test_a_reversed_view_at_the_end_of_readable_memory_is_read_within_it(tmp_path):
    from conftest import run_python

    run = run_python(REVERSED_AT_A_PAGE_END, tmp_path)
    assert (run.returncode, run.stdout) == (0, "[(0, 0)]\n"), run.stderr
