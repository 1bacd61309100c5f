"""Installing puts the package where Debian's python3 looks for it, and it
imports from there. The python folder's own install script runs, staged
with DESTDIR (as `cmake --install` and the packages do), so that nothing is
written into the build."""
import os
import site
import subprocess
import sys

import pytest

from conftest import PYTHON, bare_env

CMAKE = os.environ.get("PCD8544_CMAKE")
SCRIPT = os.environ.get("PCD8544_INSTALL_SCRIPT")

pytestmark = pytest.mark.skipif(not (CMAKE and SCRIPT),
                                reason="PCD8544_CMAKE and PCD8544_INSTALL_SCRIPT not set")


VERSION = f"{sys.version_info[0]}.{sys.version_info[1]}"


# Debian's python3 searches /usr/lib/python3/dist-packages and
# /usr/local/lib/python3.X/dist-packages; the user site (make install
# PREFIX=$HOME/.local) is site-packages under the user base; a prefix it
# never searches gets sysconfig's site-packages there.
@pytest.mark.parametrize("prefix, folder", [
    ("/usr", "/usr/lib/python3/dist-packages"),
    ("/usr/local", f"/usr/local/lib/python{VERSION}/dist-packages"),
    (site.getuserbase(), site.getusersitepackages()),
    ("/opt/lcd", f"/opt/lcd/lib/python{VERSION}/site-packages"),
], ids=["usr", "usr-local", "user-base", "opt"])
def test_installed_where_python_looks_and_imported_from_there(tmp_path, prefix, folder):
    stage = tmp_path / "stage"
    subprocess.run([CMAKE, f"-DCMAKE_INSTALL_PREFIX={prefix}", "-DCMAKE_INSTALL_COMPONENT=python",
                    "-P", SCRIPT],
                   env={**os.environ, "DESTDIR": str(stage)}, check=True, capture_output=True)
    files = sorted(str(p.relative_to(stage)) for p in stage.rglob("*") if p.is_file())
    package = folder.lstrip("/") + "/pcd8544/"
    assert all(f.startswith(package) for f in files), files
    names = [f[len(package):] for f in files]
    modules = [n for n in names if n.startswith("_pcd8544.cpython-")]
    assert len(modules) == 1
    assert sorted(set(names) - set(modules)) == [
        "__init__.py", "_pcd8544.pyi", "luma.py", "py.typed"]
    if sys.prefix == "/usr" and prefix in ("/usr", "/usr/local"):  # Debian's interpreter
        assert folder in site.getsitepackages()

    run = subprocess.run([PYTHON, "-c", "import pcd8544; print(pcd8544.__file__, pcd8544.BACKEND)"],
                         env=bare_env(PYTHONPATH=str(stage) + folder, PYTHONDONTWRITEBYTECODE="1"),
                         cwd=tmp_path, capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert run.stdout.startswith(str(stage) + folder + "/pcd8544/__init__.py ")
