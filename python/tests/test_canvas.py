"""Rotation, XOR mode, the clip window, scrolling, the draw target and
polygons through the Display, as pictures of the frame buffer; bias and
temperature coefficient on the emulated panel."""
import pytest

import pcd8544
from conftest import buffer_picture, emulated_only, picture


@pytest.fixture
def canvas(lcd):
    """The panel as at start, and put back so after each test."""
    yield lcd
    lcd.rotation(0)
    lcd.draw_mode(pcd8544.DRAW_NORMAL)
    lcd.reset_clip()
    lcd.draw_target(None)


@pytest.mark.parametrize("turns, corner, size", [
    (0, (0, 0), (84, 48)), (1, (83, 0), (48, 84)), (2, (83, 47), (84, 48)), (3, (0, 47), (48, 84))])
def test_each_turn_puts_the_origin_in_its_corner(canvas, turns, corner, size):
    canvas.rotation(turns)
    assert (canvas.width(), canvas.height()) == size
    canvas.pixel(0, 0)
    x, y = corner
    assert buffer_picture(canvas.buffer).count("#") == 1
    assert buffer_picture(canvas.buffer, x, y, 1, 1) == "#"
    assert canvas.get_pixel(0, 0) == 1


def test_xor_flips_and_twice_undoes(canvas):
    canvas.fill_rect(0, 0, 4, 2)
    canvas.draw_mode(pcd8544.DRAW_XOR)
    canvas.fill_rect(2, 0, 4, 3, color=0)
    assert buffer_picture(canvas.buffer, 0, 0, 7, 3) == picture("##..##.", "##..##.", "..####.")
    canvas.fill_rect(2, 0, 4, 3)
    assert buffer_picture(canvas.buffer, 0, 0, 7, 3) == picture("####...", "####...", ".......")


def test_clip_window_and_scroll(canvas):
    canvas.clip(1, 1, 3, 2)
    canvas.fill_rect(0, 0, 84, 48)
    assert buffer_picture(canvas.buffer, 0, 0, 5, 4) == picture(".....", ".###.", ".###.", ".....")
    canvas.scroll(1)
    assert buffer_picture(canvas.buffer, 0, 0, 5, 4) == picture(".....", "..##.", "..##.", ".....")
    canvas.reset_clip()
    canvas.scroll(-2, dy=-1)
    assert buffer_picture(canvas.buffer, 0, 0, 5, 4) == picture("##...", "##...", ".....", ".....")


def test_polygons(canvas):
    canvas.fill_polygon([(0, 0), (6, 0), (0, 6)])
    canvas.polygon(((10, 0), (14, 4), (10, 4)), color=1)
    assert buffer_picture(canvas.buffer, 0, 0, 15, 6) == picture(
        "#######...#....", "######....##...", "#####.....#.#..", "####......#..#.",
        "###.......#####", "##.............")
    with pytest.raises(ValueError):
        canvas.polygon([(0, 0)] * 256)


def test_a_draw_target_leaves_the_frame_buffer_alone(canvas):
    canvas.fill_rect(0, 0, 2, 1)
    mine = bytearray(504)
    canvas.draw_target(mine)
    canvas.line(0, 7, 3, 7)
    assert canvas.get_pixel(0, 0) == 0 and canvas.get_pixel(0, 7) == 1
    canvas.draw_target(None)
    assert mine[:4] == b"\x80\x80\x80\x80" and not any(mine[4:])
    assert buffer_picture(canvas.buffer, 0, 0, 4, 8) == picture(
        "##..", "....", "....", "....", "....", "....", "....", "....")
    with pytest.raises(ValueError):
        canvas.draw_target(bytearray(100))
    with pytest.raises((TypeError, ValueError, BufferError)):
        canvas.draw_target(b"\x00" * 504)


def test_a_draw_target_cannot_move_while_the_driver_draws_into_it(canvas):
    mine = bytearray(504)
    canvas.draw_target(mine)
    with pytest.raises(BufferError):  # its memory would move from under the driver
        mine.extend(bytes(100000))
    canvas.draw_target(bytearray(504))  # another target frees the first
    mine.extend(bytes(10))
    canvas.draw_target(None)


@emulated_only()
def test_bias_and_coefficient_reach_the_panel_cleanly(canvas):
    pcd8544.emulator.clear_faults()
    canvas.bias(3)
    canvas.temperature_coefficient(2)
    canvas.contrast(50)
    canvas.show()
    assert pcd8544.emulator.fault_count() == 0
    canvas.bias(4)
    canvas.temperature_coefficient(0)
