"""The emulated panel from Python: the glass, frames, faults, and its
settings working for a script as for a C program."""
import pytest

import pcd8544
from conftest import buffer_picture, emulated_only, run_python

pytestmark = emulated_only()


def glass_picture(x=0, y=0, w=84, h=48):
    rows = pcd8544.emulator.ascii().splitlines()
    return "\n".join(row[x:x + w] for row in rows[y:y + h])


def test_show_puts_the_buffer_on_the_glass_and_ends_a_frame(lcd):
    lcd.text(0, 0, "Py")
    lcd.circle(60, 24, 10)
    frames = pcd8544.emulator.frame_count()
    assert glass_picture() != buffer_picture(lcd.buffer)  # nothing sent yet
    lcd.show()
    assert pcd8544.emulator.frame_count() == frames + 1
    assert glass_picture() == buffer_picture(lcd.buffer)
    assert pcd8544.emulator.pixel(60, 14) == 1 and pcd8544.emulator.pixel(84, 0) == -1
    assert pcd8544.emulator.faults() == []


def test_logo_is_sent_and_is_a_frame(lcd):
    frames = pcd8544.emulator.frame_count()
    lcd.logo()
    assert bytes(lcd.buffer) == pcd8544.LOGO
    assert glass_picture() == buffer_picture(pcd8544.LOGO)
    assert pcd8544.emulator.frame_count() == frames + 1


def test_image_and_png_of_the_glass(lcd, tmp_path):
    Image = pytest.importorskip("PIL.Image")
    lcd.fill_rect(10, 5, 3, 2)
    lcd.show()
    image = pcd8544.emulator.image()
    assert (image.mode, image.size) == ("1", (84, 48))
    dark = {(x, y) for x in range(84) for y in range(48) if image.getpixel((x, y)) == 0}
    assert dark == {(x, y) for x in range(10, 13) for y in range(5, 7)}
    pcd8544.emulator.write_png(str(tmp_path / "glass.png"), 2)
    assert Image.open(tmp_path / "glass.png").size == (168, 96)
    with pytest.raises(RuntimeError, match="PNG"):
        pcd8544.emulator.write_png(str(tmp_path / "no" / "such" / "dir.png"))
    # A NUL would end the path early in C: refused, nothing written.
    with pytest.raises(ValueError, match="NUL"):
        pcd8544.emulator.write_png(str(tmp_path / "a\0b.png"))
    assert sorted(p.name for p in tmp_path.iterdir()) == ["glass.png"]


def test_display_mode_shows_on_the_glass_not_in_the_buffer(lcd):
    lcd.pixel(0, 0)
    lcd.show()
    lcd.display_mode(pcd8544.DISPLAY_INVERSE)
    try:
        assert glass_picture(0, 0, 2, 1) == ".#"
        assert buffer_picture(lcd.buffer, 0, 0, 2, 1) == "#."
    finally:
        lcd.display_mode(pcd8544.DISPLAY_NORMAL)


def test_image_without_pillow_names_what_to_install(tmp_path):
    run = run_python("import sys\n"
                     "sys.modules['PIL'] = None  # as where Pillow is not installed\n"
                     "import pcd8544\n"
                     "try:\n"
                     "    pcd8544.emulator.image()\n"
                     "except ModuleNotFoundError as e:\n"
                     "    print(e.name, e)\n",
                     tmp_path)
    assert run.returncode == 0, run.stderr
    assert run.stdout.startswith("PIL ") and "pcd8544[image]" in run.stdout, run.stdout


def test_faults_are_recorded_and_cleared(tmp_path):
    # RST on a pin the panel is not wired to: it never sees a reset.
    run = run_python("import pcd8544\n"
                     "pcd8544.Display().init(pins=(0, 1, 2, 3, 9)).show()\n"
                     "print(pcd8544.emulator.fault_count(), pcd8544.emulator.faults()[0])\n"
                     "pcd8544.emulator.clear_faults()\n"
                     "print(pcd8544.emulator.fault_count(), pcd8544.emulator.faults())\n",
                     tmp_path)
    assert run.returncode == 0, run.stderr
    first, second = run.stdout.splitlines()
    assert first.startswith("1 ") and "reset" in first
    assert second == "0 []"


def test_failed_setup_raises_with_the_backends_message(tmp_path):
    run = run_python("import pcd8544\n"
                     "try:\n"
                     "    pcd8544.Display().init()\n"
                     "except RuntimeError as e:\n"
                     "    print('raised:', e)\n",
                     tmp_path, env={"PCD8544_EMU_PINS": "0,1,2"})
    assert run.returncode == 0, run.stderr
    assert run.stdout.startswith("raised: ") and "PCD8544_EMU_PINS" in run.stdout
    assert "PCD8544_EMU_PINS" not in run.stderr  # the message is the exception's only


def test_exit_after_ends_the_script_like_a_normal_end(tmp_path):
    # The last frame raises SystemExit(0): finally blocks and atexit
    # functions run, and a frame drawn there (as luma's clean-up draws one)
    # is not ended again.
    run = run_python("import atexit, pcd8544, sys\n"
                     "lcd = pcd8544.Display().init()\n"
                     "atexit.register(lambda: (lcd.show(), print('atexit ran',\n"
                     "                         pcd8544.emulator.frame_count())))\n"
                     "try:\n"
                     "    for n in range(10):\n"
                     "        print('frame', n)\n"
                     "        sys.stderr.write(f'err {n}\\n')\n"
                     "        lcd.text(0, 0, str(n))\n"
                     "        lcd.show()\n"
                     "    print('not reached')\n"
                     "finally:\n"
                     "    print('finally ran')\n",
                     tmp_path, env={"PCD8544_EMU_EXIT_AFTER": "2", "PCD8544_EMU_PNG": "f%d.png"})
    assert run.returncode == 0, run.stderr
    # stdout is a pipe here, so fully buffered: flushed all the same.
    assert run.stdout == "frame 0\nframe 1\nfinally ran\natexit ran 2\n"
    assert "err 1" in run.stderr and "Traceback" not in run.stderr, run.stderr
    assert "Exception" not in run.stderr, run.stderr
    assert sorted(p.name for p in tmp_path.iterdir()) == ["f1.png", "f2.png"]


def test_delay_skips_the_wait_with_no_sleep_and_ends_no_frame(tmp_path):
    run = run_python("import time, pcd8544\n"
                     "t = time.monotonic()\n"
                     "pcd8544.delay(5000)\n"
                     "print(time.monotonic() - t < 1, pcd8544.emulator.frame_count())\n",
                     tmp_path)
    assert run.returncode == 0, run.stderr
    assert run.stdout == "True 0\n"
