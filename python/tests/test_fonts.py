"""Fonts, UTF-8 text and measuring text through pcd8544.Display: the calls
reach the driver with their fonts, text and 8-bit conversion, as pictures."""
import pytest

import pcd8544
from conftest import buffer_picture, picture


@pytest.fixture
def lcd_font(lcd):
    """The panel with a cleared buffer; the built-in font and size 1 after."""
    yield lcd
    lcd.set_font(None)
    lcd.utf8_mode(False)
    lcd.text_size(1)


def test_the_fonts_are_named():
    assert pcd8544.FONTS == ("small", "text", "digits")


# font, text, region (x, y, w, h), what the region holds afterwards
CASES = {
    "small": ("small", "Ab", (0, 0, 9, 7),
              picture(".#..#....", "#.#.##...", "###.#.#..", "#.#.#.#..", "#.#.##...",
                      ".........", ".........")),
    # The degree sign and the e acute are the built-in font's code page 437 glyphs.
    "built-in degree": (None, "\u00b0", (0, 0, 6, 8),
                        picture(".##...", "#..#..", "#..#..", ".##...", "......", "......",
                                "......", "......")),
}


@pytest.mark.parametrize("name", CASES)
def test_text_utf8(lcd_font, name):
    font, text, region, expected = CASES[name]
    lcd_font.set_font(font)
    lcd_font.text_utf8(0, 0, text)
    assert buffer_picture(lcd_font.buffer, *region) == expected


def test_str_and_its_utf8_bytes_draw_the_same(lcd_font):
    for font in (None,) + pcd8544.FONTS:
        lcd_font.set_font(font)
        lcd_font.clear()
        lcd_font.text_utf8(1, 2, "21\u00b0C \u00e9")
        as_str = bytes(lcd_font.buffer)
        lcd_font.clear()
        lcd_font.text_utf8(1, 2, "21\u00b0C \u00e9".encode())
        assert bytes(lcd_font.buffer) == as_str, font
        lcd_font.clear()
        lcd_font.text_utf8(1, 2, bytearray("21\u00b0C \u00e9".encode()))
        assert bytes(lcd_font.buffer) == as_str, font


def test_malformed_bytes_draw_the_replacement(lcd_font):
    lcd_font.set_font("small")
    lcd_font.text_utf8(0, 0, b"\xc3")
    malformed = bytes(lcd_font.buffer)
    lcd_font.clear()
    lcd_font.text_utf8(0, 0, "\ufffd")
    assert bytes(lcd_font.buffer) == malformed


def test_utf8_mode_decodes_write(lcd_font):
    lcd_font.utf8_mode(True)
    lcd_font.cursor(0, 0)
    lcd_font.write(b"\xc2")
    lcd_font.write(b"\xb0")
    written = bytes(lcd_font.buffer)
    lcd_font.clear()
    lcd_font.text_utf8(0, 0, "\u00b0")
    assert bytes(lcd_font.buffer) == written


@pytest.mark.parametrize("font, text, size", [
    (None, "abc", (18, 8)),
    (None, "ab\ncde", (18, 16)),
    ("small", "Hello", (20, 6)),
    ("digits", "12:34", (60, 24)),
    ("text", "", (0, 11)),
])
def test_measuring(lcd_font, font, text, size):
    lcd_font.set_font(font)
    assert (lcd_font.text_width(text), lcd_font.text_height(text)) == size


def test_measured_width_centres_a_title(lcd_font):
    lcd_font.set_font("text")
    width = lcd_font.text_width("Weather")
    lcd_font.text_utf8((84 - width) // 2, 0, "Weather")
    columns = [x for x in range(84) if any(lcd_font.get_pixel(x, y) for y in range(11))]
    assert columns[0] >= (84 - width) // 2 and columns[-1] < (84 - width) // 2 + width


@pytest.mark.parametrize("call", [
    lambda d: d.set_font("huge"),
    lambda d: d.text_utf8(0, 0, "a\0b"),
    lambda d: d.text_width(3),
])
def test_refusals(lcd_font, call):
    with pytest.raises((ValueError, TypeError)):
        call(lcd_font)


def test_a_lone_surrogate_is_replaced_as_text_replaces_it(lcd_font):
    for font in (None, "small"):
        lcd_font.set_font(font)
        lcd_font.clear()
        lcd_font.text(0, 0, "a\ud800b")
        as_text = bytes(lcd_font.buffer)
        lcd_font.clear()
        lcd_font.text_utf8(0, 0, "a\ud800b")
        assert bytes(lcd_font.buffer) == as_text, font
        lcd_font.clear()
        lcd_font.text_utf8(0, 0, "a?b")
        assert bytes(lcd_font.buffer) == as_text, font
        assert lcd_font.text_width("\udfff") == lcd_font.text_width("?")


def test_text_takes_a_str_as_latin_1_with_a_font(lcd_font):
    lcd_font.set_font("text")
    lcd_font.text(0, 0, "Zürich")
    as_text = bytes(lcd_font.buffer)
    lcd_font.clear()
    lcd_font.text_utf8(0, 0, "Zürich")
    assert bytes(lcd_font.buffer) == as_text
    lcd_font.clear()
    lcd_font.char(0, 0, "\u00b0")
    assert bytes(lcd_font.buffer) != bytes(84 * 6)


def test_text_takes_a_str_as_utf8_in_utf8_mode(lcd_font):
    lcd_font.utf8_mode(True)
    lcd_font.text(0, 0, "\u2588")  # the full block: one code page 437 cell
    as_text = bytes(lcd_font.buffer)
    lcd_font.clear()
    lcd_font.utf8_mode(False)
    lcd_font.text_utf8(0, 0, "\u2588")
    assert bytes(lcd_font.buffer) == as_text


def test_char_is_one_cell_whatever_the_mode(lcd_font):
    lcd_font.char(0, 0, "\u00e9")
    drawn = bytes(lcd_font.buffer)
    lcd_font.clear()
    lcd_font.utf8_mode(True)
    lcd_font.char(0, 0, "\u00e9")
    assert bytes(lcd_font.buffer) == drawn
