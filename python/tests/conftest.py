"""Shared fixtures of the Python tests: the panel, pictures, scripts run apart.

The ctest entry (run_pytest.sh) puts the built package first on sys.path
and names the programs the tests compare against in the environment.
"""
import os
import subprocess
import sys

import pytest

import pcd8544

# The interpreter for scripts run apart: this one, or in a cross build the
# command that runs it under qemu.
PYTHON = os.environ.get("PCD8544_PYTHON", sys.executable)
EXAMPLES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "examples")


@pytest.fixture(scope="session")
def panel():
    """The one panel of this process, set up once."""
    return pcd8544.Display().init()


@pytest.fixture
def lcd(panel):
    """The panel with a cleared frame buffer."""
    panel.clear()
    return panel


def buffer_picture(buffer, x=0, y=0, w=pcd8544.WIDTH, h=pcd8544.HEIGHT):
    """A region of a frame buffer as rows of '#' (dark) and '.' (light)."""
    data = bytes(buffer)
    return "\n".join(
        "".join("#" if data[col + (row // 8) * 84] >> (row % 8) & 1 else "." for col in range(x, x + w))
        for row in range(y, y + h))


def picture(*rows):
    return "\n".join(rows)


def emulated_only():
    return pytest.mark.skipif(not pcd8544.EMULATED, reason="needs the emulated panel's own calls")


def bare_env(**settings):
    """An environment with nothing but the settings, and what a sanitizer
    build needs to load the module (its runtimes preloaded)."""
    kept = {k: os.environ[k] for k in ("LD_PRELOAD", "ASAN_OPTIONS") if k in os.environ}
    return {**kept, **settings}


def python_env(settings=None):
    """The environment of a fresh interpreter on this package and the
    examples, with no emulated-panel settings but those given (and by
    default no view and no sleeping)."""
    environment = {k: v for k, v in os.environ.items() if not k.startswith("PCD8544_EMU_")}
    package_root = os.path.dirname(os.path.dirname(pcd8544.__file__))
    environment.update({"PCD8544_EMU_VIEW": "never", "PCD8544_EMU_NO_SLEEP": "1",
                        "PYTHONPATH": os.pathsep.join([package_root, EXAMPLES])})
    environment.update(settings or {})
    return environment


def run_python(code, tmp_path, env=None):
    """Runs code (a str) or a script (a path) in a fresh interpreter in tmp_path."""
    args = [code] if os.path.isabs(code) else ["-c", code]
    return subprocess.run([PYTHON, *args], cwd=tmp_path, env=python_env(env),
                          capture_output=True, text=True, timeout=60)
