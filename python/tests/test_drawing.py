"""The drawing calls reach the driver with their arguments in order, their
colours and their 8-bit conversion, as pictures of the frame buffer."""
import pytest

import pcd8544
from conftest import buffer_picture, picture

# call, region (x, y, w, h), what the region holds afterwards
CASES = {
    "pixel": (lambda d: d.pixel(2, 1), (0, 0, 4, 3),
              picture("....", "..#.", "....")),
    "line": (lambda d: d.line(0, 0, 4, 2), (0, 0, 5, 3),
             picture("##...", "..##.", "....#")),
    "line back and steep": (lambda d: d.line(1, 3, 0, 0), (0, 0, 3, 4),
                            picture("#..", "#..", ".#.", ".#.")),
    "rect": (lambda d: d.rect(1, 0, 4, 3), (0, 0, 6, 4),
             picture(".####.", ".#..#.", ".####.", "......")),
    "fill_rect": (lambda d: d.fill_rect(1, 1, 2, 3), (0, 0, 4, 5),
                  picture("....", ".##.", ".##.", ".##.", "....")),
    "circle": (lambda d: d.circle(3, 3, 2), (0, 0, 7, 7),
               picture(".......", "..###..", ".#...#.", ".#...#.", ".#...#.", "..###..", ".......")),
    "fill_circle": (lambda d: d.fill_circle(3, 3, 2), (0, 0, 7, 7),
                    picture(".......", "..###..", ".#####.", ".#####.", ".#####.", "..###..", ".......")),
    # Off the left and top edges: -2 is column 254, and the rectangle wraps.
    "negative corner": (lambda d: d.fill_rect(-2, -1, 4, 3), (0, 0, 3, 3),
                        picture("##.", "##.", "...")),
    "bitmap": (lambda d: d.bitmap(1, 0, b"\x05\x02", 2, 3), (0, 0, 4, 3),
               picture(".#..", "..#.", ".#..")),
    "text": (lambda d: d.text(0, 0, "-:"), (0, 0, 12, 8),
             picture("............", ".......##...", ".......##...", "#####.......",
                     ".......##...", ".......##...", "............", "............")),
}


@pytest.mark.parametrize("name", CASES)
def test_drawing_call(lcd, name):
    draw, region, expected = CASES[name]
    draw(lcd)
    assert buffer_picture(lcd.buffer, *region) == expected


@pytest.mark.parametrize("draw", [
    lambda d: d.pixel(1, 1, 0),
    lambda d: d.line(0, 1, 2, 1, 0),
    lambda d: d.fill_rect(1, 1, 1, 1, 0),
    lambda d: d.circle(1, 1, 0, 0),
    lambda d: d.bitmap(1, 1, b"\x01", 1, 1, 0),
], ids=["pixel", "line", "fill_rect", "circle", "bitmap"])
def test_colour_0_clears(lcd, draw):
    lcd.fill_rect(0, 0, 3, 3)
    draw(lcd)
    assert lcd.get_pixel(1, 1) == 0
    assert lcd.get_pixel(0, 0) == 1


def test_get_pixel_reads_the_buffer_and_nothing_off_the_panel(lcd):
    lcd.pixel(83, 47)
    assert (lcd.get_pixel(83, 47), lcd.get_pixel(82, 47), lcd.get_pixel(84, 47)) == (1, 0, 0)


# A str is drawn in code page 437's characters, shifted where the font is,
# its symbols included, as the driver's UTF-8 calls draw them.
@pytest.mark.parametrize("text, code", [("é", 0x82), ("░", 176), ("│", 178), ("°", 247),
                                        ("\u263a", 1), ("\u2302", 127), ("\u00a0", 254),
                                        ("€", ord("?")), ("\u2593", ord("?")),
                                        (b"\xf8", 0xF8), (bytearray(b"\xf8"), 0xF8)])
def test_text_characters_are_the_fonts_codes(lcd, text, code):
    lcd.text(0, 0, text)
    drawn = buffer_picture(lcd.buffer, 0, 0, 6, 8)
    lcd.clear()
    lcd.char(0, 0, code)
    assert drawn == buffer_picture(lcd.buffer, 0, 0, 6, 8)


def test_write_goes_on_from_the_cursor(lcd):
    lcd.text(0, 0, "ab")
    expected = bytes(lcd.buffer)
    lcd.clear()
    lcd.cursor(6, 0)
    lcd.write("b")
    lcd.cursor(0, 0)
    lcd.write(b"a")
    assert bytes(lcd.buffer) == expected


@pytest.mark.parametrize("call, error", [
    (lambda d: d.text(0, 0, "a\0b"), ValueError),
    (lambda d: d.text(0, 0, 42), TypeError),
    (lambda d: d.char(0, 0, "ab"), ValueError),
    (lambda d: d.bitmap(0, 0, b"\x00" * 5, 3, 9), ValueError),  # 3 x 9 takes 6 bytes
])
def test_refused_arguments(lcd, call, error):
    with pytest.raises(error):
        call(lcd)
    assert bytes(lcd.buffer) == bytes(504)


def test_text_size_and_colour(lcd):
    lcd.text_size(2)
    lcd.text_color(0)
    lcd.text(0, 0, "-")
    lcd.text_size(1)
    lcd.text_color(1)
    # A 12 x 16 cell, dark, with the light dash 2 rows high at rows 6 and 7.
    assert buffer_picture(lcd.buffer, 0, 4, 13, 5) == picture(
        "############.", "############.", "..........##.", "..........##.", "############.")


# The later shapes: call, region (x, y, w, h), what the region holds.
SHAPE_CASES = {
    "hline": (lambda d: d.hline(1, 1, 3), (0, 0, 5, 3),
              picture(".....", ".###.", ".....")),
    "vline": (lambda d: d.vline(1, 0, 2), (0, 0, 3, 3),
              picture(".#.", ".#.", "...")),
    # Off the left edge: -1 is column 255, and the line wraps to column 0.
    "hline wrapping": (lambda d: d.hline(-1, 0, 3), (0, 0, 3, 1), picture("##.")),
    "triangle": (lambda d: d.triangle(0, 0, 4, 0, 0, 2), (0, 0, 5, 3),
                 picture("#####", "#.##.", "##...")),
    "fill_triangle": (lambda d: d.fill_triangle(0, 0, 4, 0, 0, 2), (0, 0, 5, 3),
                      picture("#####", "####.", "##...")),
    "round_rect": (lambda d: d.round_rect(0, 0, 5, 5, 2), (0, 0, 5, 5),
                   picture(".###.", "#...#", "#...#", "#...#", ".###.")),
    # Radius 9 is cut to (4 - 1) // 2 = 1.
    "fill_round_rect": (lambda d: d.fill_round_rect(0, 0, 6, 4, 9), (0, 0, 6, 4),
                        picture(".####.", "######", "######", ".####.")),
    "ellipse": (lambda d: d.ellipse(3, 1, 3, 1), (0, 0, 7, 3),
                picture(".#####.", "#.....#", ".#####.")),
    "fill_ellipse": (lambda d: d.fill_ellipse(3, 1, 3, 1), (0, 0, 7, 3),
                     picture(".#####.", "#######", ".#####.")),
}

@pytest.mark.parametrize("name", SHAPE_CASES)
def test_shape_call(lcd, name):
    draw, region, expected = SHAPE_CASES[name]
    draw(lcd)
    assert buffer_picture(lcd.buffer, *region) == expected


@pytest.mark.parametrize("draw", [
    lambda d: d.hline(0, 1, 3, 0),
    lambda d: d.vline(1, 0, 3, 0),
    lambda d: d.fill_triangle(0, 0, 2, 1, 0, 2, 0),
    lambda d: d.fill_round_rect(0, 0, 3, 3, 1, 0),
    lambda d: d.fill_ellipse(1, 1, 1, 1, 0),
], ids=["hline", "vline", "fill_triangle", "fill_round_rect", "fill_ellipse"])
def test_shapes_colour_0_clears(lcd, draw):
    lcd.fill_rect(0, 0, 3, 3)
    draw(lcd)
    assert lcd.get_pixel(1, 1) == 0
