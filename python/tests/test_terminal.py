"""A script in a terminal: the emulated panel's live view appears as it does
for a C program, and Ctrl-C (SIGINT) gives the terminal back, although
Python ends that way by its own signal after its own shutdown."""
import os
import pty
import re
import select
import signal
import struct
import subprocess
import time

import pytest

from conftest import PYTHON, emulated_only, python_env

fcntl = pytest.importorskip("fcntl")
termios = pytest.importorskip("termios")

pytestmark = emulated_only()

SCRIPT = """
import pcd8544
lcd = pcd8544.Display().init()
lcd.text(0, 0, "Python")
while True:
    lcd.show()
    print("shown", pcd8544.emulator.frame_count(), flush=True)
    pcd8544.delay(50)
"""

# The pinned view's scrolling region (ESC [ 1 ; rows r), and its reset (ESC [ r).
SCROLL_REGION = re.compile(rb"\x1b\[1;\d+r")
RESET = b"\x1b[r"


def read_until(master, done, seconds):
    """What the terminal shows until done(text) holds, the end, or the time is up."""
    text = b""
    end = time.monotonic() + seconds
    while not done(text) and time.monotonic() < end:
        ready, _, _ = select.select([master], [], [], 0.2)
        if not ready:
            continue
        try:
            chunk = os.read(master, 65536)
        except OSError:  # EIO: every writer has closed the terminal
            break
        if not chunk:
            break
        text += chunk
    return text


def test_the_view_appears_and_ctrl_c_gives_the_terminal_back(tmp_path):
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 40, 100, 0, 0))
    env = python_env({"PCD8544_EMU_VIEW": "auto", "PCD8544_EMU_NO_SLEEP": "0", "TERM": "xterm"})
    script = tmp_path / "loop.py"
    script.write_text(SCRIPT)
    process = subprocess.Popen([PYTHON, str(script)], stdin=slave, stdout=slave, stderr=slave,
                               cwd=tmp_path, env=env, start_new_session=True)
    os.close(slave)
    try:
        shown = read_until(master, lambda t: b"shown 3" in t, 30)
        assert b"shown 3" in shown, shown[-2000:]
        process.send_signal(signal.SIGINT)
        rest = read_until(master, lambda t: False, 30)
        assert process.wait(timeout=30) == -signal.SIGINT
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        os.close(master)
    # The view: the pinned layout's scrolling region, the picture's status line.
    assert SCROLL_REGION.search(shown), shown[-2000:]
    assert b"frame 3" in shown
    assert b"\xe2\x96\x80" in shown or b"\xe2\x96\x84" in shown or b"\xe2\x96\x88" in shown
    # After Ctrl-C the region is reset, after the last time it was set.
    everything = shown + rest
    assert everything.rfind(RESET) > max(m.start() for m in SCROLL_REGION.finditer(everything)), \
        rest[-2000:]
    assert b"KeyboardInterrupt" in rest
