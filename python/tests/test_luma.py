"""pcd8544.luma: luma.core's drawing (canvas, terminal, sprite sheets) through
our device puts on the emulated glass exactly the image luma renders for
its own pseudo-device (luma.core.device.dummy) of the same size and
rotation; and the device's show/hide, contrast and cleanup on the panel."""
import os

import pytest

import pcd8544
from conftest import EXAMPLES, emulated_only, picture, run_python

pytestmark = emulated_only()
luma_device = pytest.importorskip("luma.core.device", reason="needs luma.core (python3-luma.core)")
from luma.core.render import canvas  # noqa: E402
from luma.core.sprite_system import spritesheet  # noqa: E402
from luma.core.virtual import terminal  # noqa: E402
from PIL import Image  # noqa: E402

from pcd8544.luma import pcd8544 as luma_pcd8544  # noqa: E402


def glass_rows():
    return pcd8544.emulator.ascii().splitlines()


def image_rows(image):
    """A luma image as the glass would show it: a set pixel dark ('#')."""
    image = image.convert("1")
    return ["".join("#" if image.getpixel((x, y)) else "." for x in range(image.width))
            for y in range(image.height)]


def shapes(device):
    with canvas(device) as draw:
        draw.rectangle(device.bounding_box, outline="white")
        draw.text((3, 2), "Luma 42", fill="white")
        draw.ellipse((10, 14, 40, 40), outline="white", fill="white")
        draw.line((0, device.height - 1, device.width - 1, 0), fill="white")
        draw.point((device.width - 3, device.height - 3), fill="white")


def console(device):
    term = terminal(device, animate=False)
    term.println("terminal line one")
    term.println("wraps at the edge of the panel")
    term.puts("tab\tstop")
    term.flush()


def sprites(device, tmp_path):
    # Two 8 x 8 frames: a cross and a box, drawn by Pillow, read by luma.
    sheet_image = Image.new("1", (16, 8))
    for i in range(8):
        sheet_image.putpixel((i, i), 1)
        sheet_image.putpixel((7 - i, i), 1)
        for x, y in ((8 + i, 0), (8 + i, 7), (8, i), (15, i)):
            sheet_image.putpixel((x, y), 1)
    sheet_image.save(tmp_path / "sheet.png")
    sheet = spritesheet(str(tmp_path / "sheet.png"), {"width": 8, "height": 8},
                        {"both": {"frames": [0, 1]}})
    with canvas(device) as draw:
        for n, frame in enumerate(sheet.animate("both")):
            draw.bitmap((5 + 20 * n, 30), frame, fill="white")


@pytest.mark.parametrize("rotate", [0, 2, 1])
@pytest.mark.parametrize("drawing", [shapes, console, sprites])
def test_luma_drawing_on_the_glass_is_lumas_image(rotate, drawing, tmp_path):
    ours = luma_pcd8544(rotate=rotate)
    reference = luma_device.dummy(width=84, height=48, rotate=rotate, mode="1")
    assert (ours.mode, ours.size, ours.bounding_box) == (
        "1", reference.size, reference.bounding_box)
    args = (tmp_path,) if drawing is sprites else ()
    frames = pcd8544.emulator.frame_count()
    drawing(ours, *args)
    drawing(reference, *args)
    assert pcd8544.emulator.frame_count() > frames
    expected = image_rows(reference.image)
    assert sum(row.count("#") for row in expected) > 30  # it drew something
    assert glass_rows() == expected
    assert pcd8544.emulator.faults() == []


def test_capabilities_are_lumas():
    device = luma_pcd8544()
    assert isinstance(device, luma_device.device)
    assert (device.width, device.height, device.size) == (84, 48, (84, 48))
    assert (device.bounding_box, device.rotate, device.persist) == ((0, 0, 83, 47), 0, False)
    turned = luma_pcd8544(rotate=3)
    assert (turned.width, turned.height, turned.bounding_box) == (48, 84, (0, 0, 47, 83))
    with pytest.raises(ValueError, match="rotate"):
        luma_pcd8544(rotate=4)
    with pytest.raises(ValueError, match="84 x 48"):
        device.display(Image.new("1", (48, 84)))


def test_display_converts_other_modes_and_clear_blanks():
    device = luma_pcd8544()
    image = Image.new("RGB", (84, 48))
    image.putpixel((2, 1), (255, 255, 255))
    device.display(image)
    assert [row[:4] for row in glass_rows()[:2]] == ["....", "..#."]
    device.clear()
    assert all(set(row) == {"."} for row in glass_rows())


def test_hide_and_show_and_contrast():
    device = luma_pcd8544()
    device.display(Image.new("1", (84, 48), 1))
    device.hide()
    assert all(set(row) == {"."} for row in glass_rows())  # power-down: blank
    device.show()
    assert all(set(row) == {"#"} for row in glass_rows())
    device.contrast(255)
    device.contrast(0)
    with pytest.raises(ValueError, match="0-255"):
        device.contrast(256)
    assert pcd8544.emulator.faults() == []


@pytest.mark.parametrize("persist, expected", [
    (False, picture("...", "...")),
    (True, picture("#..", ".#.")),
])
def test_cleanup_clears_and_sleeps_unless_persist(persist, expected):
    device = luma_pcd8544()
    image = Image.new("1", (84, 48))
    image.putpixel((0, 0), 1)
    image.putpixel((1, 1), 1)
    device.display(image)
    device.persist = persist
    device.cleanup()
    device.show()  # out of power-down, to see the picture kept
    assert "\n".join(row[:3] for row in glass_rows()[:2]) == expected


def test_luma_example_ends_by_itself_with_its_first_screen(tmp_path):
    """The example as a luma user runs it; the emulator ends it after its
    first frame, and the device's own clean-up at exit ends no other frame."""
    run = run_python(os.path.join(EXAMPLES, "luma_demo.py"), tmp_path,
                     env={"PCD8544_EMU_EXIT_AFTER": "1", "PCD8544_EMU_PNG": "luma%d.png"})
    assert run.returncode == 0, run.stderr
    assert sorted(p.name for p in tmp_path.iterdir()) == ["luma1.png"]
    glass = Image.open(tmp_path / "luma1.png")
    # The title's frame round the edge: the PNG's corner pixels are dark.
    assert glass.convert("L").getpixel((0, 0)) < 128


def test_spi_options_as_display_takes_them_and_unknown_ones_refused(tmp_path):
    run = run_python("import pcd8544\n"
                     "from luma.core.render import canvas\n"
                     "from pcd8544.luma import pcd8544 as device\n"
                     "for wrong in ({'spi': 0, 'spi_speed': 5000000}, {'spi': 0, 'cols': 4}):\n"
                     "    try:\n"
                     "        device(**wrong)\n"
                     "    except (ValueError, TypeError) as e:\n"
                     "        print(type(e).__name__, e)\n"
                     "d = device(spi=0, dc=2, rst=4, spi_speed=1000000)\n"
                     "with canvas(d) as draw:\n"
                     "    draw.point((0, 0), fill='white')\n"
                     "print(pcd8544.emulator.ascii()[:3], pcd8544.emulator.faults())\n",
                     tmp_path)
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    assert lines[0].startswith("ValueError SPI speed 5000000 Hz"), lines
    assert lines[1].startswith("TypeError ") and "cols" in lines[1], lines
    assert lines[2] == "#.. []"
