"""The module as installed, where the tests draw on another build of it (its
GPIO backend is a real one): it imports, names its backend, and a failed
GPIO set-up is an exception with the backend's message."""
import glob
import os
import subprocess

import pytest

from conftest import PYTHON, bare_env

PACKAGED = os.environ.get("PCD8544_PACKAGED")

pytestmark = pytest.mark.skipif(not PACKAGED, reason="the module under test is the packaged one")

SCRIPT = """
import pcd8544
print(pcd8544.BACKEND, pcd8544.emulator)
if {try_init}:
    try:
        pcd8544.Display().init()
    except RuntimeError as e:
        print("raised:", e)
"""


def test_packaged_module(tmp_path):
    # Only where no GPIO chip is there to be driven: then set-up must fail.
    try_init = not glob.glob("/dev/gpiochip*")
    run = subprocess.run([PYTHON, "-c", SCRIPT.format(try_init=try_init)], cwd=tmp_path,
                         env=bare_env(PYTHONPATH=PACKAGED, PYTHONDONTWRITEBYTECODE="1"),
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    assert lines[0] in ("gpiod None", "wiringpi None")
    if try_init:
        assert lines[1].startswith("raised: ") and len(lines[1]) > len("raised: ") + 10
