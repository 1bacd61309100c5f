"""setuptools' side of pyproject.toml: the extension module pcd8544._pcd8544
is built by the project's CMake build, for the interpreter that runs this.

The GPIO backend is the one CMake chooses (the kernel's GPIO character
device through libgpiod on a Raspberry Pi, the emulated panel elsewhere);
PCD8544_GPIO_BACKEND=emulated|gpiod|wiringpi in the environment picks one.
PCD8544_CMAKE_ARGS adds options to the CMake configuration (a toolchain
file, say), CMAKE names the cmake to run.
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import sysconfig

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))


def project_version():
    """The version in the top-level CMakeLists.txt's project()."""
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        found = re.search(r"project\(pcd8544_rpi\s+VERSION\s+([0-9.]+)", f.read())
    if not found:
        raise RuntimeError("no project(pcd8544_rpi VERSION ...) in CMakeLists.txt")
    return found.group(1)


class CMakeExtension(Extension):
    """An extension module that a CMake target builds: no sources of its own here."""

    def __init__(self, name, target):
        super().__init__(name, sources=[])
        self.target = target


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        cmake = os.environ.get("CMAKE", "cmake")
        if shutil.which(cmake) is None:
            raise RuntimeError(f"{cmake} not found: the module is built with CMake "
                               "(Debian: apt-get install cmake)")
        build = os.path.join(os.path.abspath(self.build_temp), "cmake")
        options = [
            f"-DPython3_EXECUTABLE={sys.executable}",
            "-DCMAKE_BUILD_TYPE=Release",
            "-DBUILD_TESTING=OFF",
            "-DPCD8544_BUILD_TESTS=OFF",
            "-DPCD8544_BUILD_EXAMPLES=OFF",
            "-DPCD8544_BUILD_BENCHMARKS=OFF",
        ]
        try:  # pybind11 from PyPI, where the build environment has it
            import pybind11
            options.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
        except ImportError:  # Debian's pybind11-dev, which CMake finds itself
            pass
        # Always given, so that a build folder used before forgets an earlier choice.
        options.append(f"-DPCD8544_GPIO_BACKEND={os.environ.get('PCD8544_GPIO_BACKEND') or 'auto'}")
        options += shlex.split(os.environ.get("PCD8544_CMAKE_ARGS", ""))
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.run([cmake, "-S", ROOT, "-B", build, *options], check=True)
        subprocess.run([cmake, "--build", build, "--target", ext.target, "-j", jobs], check=True)

        # Where the CMake build puts the module (python/CMakeLists.txt).
        package = os.path.join(build, "python", "pcd8544")
        suffix = sysconfig.get_config_var("EXT_SUFFIX")
        built = [name for name in os.listdir(package) if name.startswith("_pcd8544.")
                 and name.endswith(".so")] if os.path.isdir(package) else []
        if not built:
            raise RuntimeError("CMake built no Python module: see its 'Python module not built' "
                               "line above for what is missing")
        source = os.path.join(package, "_pcd8544" + suffix)
        if not os.path.exists(source):
            source = os.path.join(package, built[0])
        destination = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(destination), exist_ok=True)
        shutil.copyfile(source, destination)


# setuptools' own folders under build/, beside the CMake presets' (its
# egg-info too, which would otherwise land in python/).
SETUPTOOLS_BUILD = os.path.join("build", "setuptools")
os.makedirs(os.path.join(ROOT, SETUPTOOLS_BUILD), exist_ok=True)
setup(version=project_version(),
      options={"build": {"build_base": SETUPTOOLS_BUILD},
               "egg_info": {"egg_base": SETUPTOOLS_BUILD}},
      ext_modules=[CMakeExtension("pcd8544._pcd8544", "pcd8544_python")],
      cmdclass={"build_ext": CMakeBuild})
