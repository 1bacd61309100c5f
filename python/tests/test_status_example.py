"""The docs' status-screen example: the C program's screen for the same
reading, and a run that ends by itself on the emulated panel's settings."""
import os
import subprocess

import pytest

from conftest import EXAMPLES, emulated_only, run_python

pytestmark = emulated_only()

# CPU load figures (the kernel's raw 1-minute load) and thermal file texts.
READINGS = [(65536, "48312\n"), (0, "-5250\n"), (3276800, "101999")]


@pytest.mark.parametrize("load, thermal", READINGS)
def test_python_status_screen_is_the_programs(tmp_path, load, thermal):
    program = os.environ.get("PCD8544_STATUS_PROGRAM")
    if not program:
        pytest.skip("PCD8544_STATUS_PROGRAM (the status program with a fixed reading) is not set")
    (tmp_path / "thermal_zone0_temp").write_text(thermal)
    settings = {"PCD8544_EMU_VIEW": "never", "PCD8544_EMU_NO_SLEEP": "1",
                "PCD8544_EMU_EXIT_AFTER": "1"}
    c_run = subprocess.run([program], cwd=tmp_path, capture_output=True, text=True, timeout=60,
                           env={**settings, "PCD8544_EMU_PNG": "c.png", "PCD8544_TEST_LOAD": str(load)})
    assert c_run.returncode == 0, c_run.stderr

    temp = int(thermal) / 1000
    py_run = run_python("import pcd8544, status\n"
                        "lcd = pcd8544.Display().init(contrast=45)\n"
                        f"status.draw_status(lcd, {load}, {temp!r})\n"
                        "lcd.show()\n",
                        tmp_path, env={**settings, "PCD8544_EMU_PNG": "py.png"})
    assert py_run.returncode == 0, py_run.stderr
    assert (tmp_path / "py.png").read_bytes() == (tmp_path / "c.png").read_bytes()


def test_example_ends_by_itself_and_leaves_its_picture(tmp_path):
    run = run_python(os.path.join(EXAMPLES, "status.py"), tmp_path,
                     env={"PCD8544_EMU_EXIT_AFTER": "2", "PCD8544_EMU_PNG": "out.png"})
    assert run.returncode == 0, run.stderr
    assert (tmp_path / "out.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def test_docs_show_the_example_as_it_is():
    example = open(os.path.join(EXAMPLES, "status.py"), encoding="utf-8").read()
    docs = open(os.path.join(EXAMPLES, "..", "..", "docs", "python.md"), encoding="utf-8").read()
    assert "```python\n" + example + "```\n" in docs
