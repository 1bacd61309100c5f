#!/usr/bin/env python3
"""Instruction counts for arm64 and armhf, where valgrind is not at hand:
builds bench/counts.cpp with the cross compiler (-O2 and the hardening
flags, as the cross presets build), runs it under qemu-user one instruction
per translation block with every block logged, and counts the instructions
run inside each count_ function (and inside the wait loop). Each shape is
printed as a ratio to its bare walk, and the frame transfer as a ratio to
its waits.

  tools/perf-qemu-counts.py [--driver FOLDER] [arm64] [armhf]

--driver measures another copy of the driver's folder (an older one, from
git archive REV driver | tar -x) in place of driver/: every .cpp in it.
"""
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TARGETS = {
    "arm64": ("aarch64-linux-gnu-g++", [], "qemu-aarch64", "/usr/aarch64-linux-gnu"),
    "armhf": ("arm-linux-gnueabihf-g++", ["-march=armv6+fp", "-mfpu=vfp", "-mfloat-abi=hard", "-marm"], "qemu-arm",
              "/usr/arm-linux-gnueabihf"),
}
CASES = ["fillrect_panel", "fillrect_wrapping", "drawrect_panel", "drawrect_wrapping",
         "fillcircle_r23", "fillcircle_r60"]
# The later shapes: the cases of bench/walks.h's kCalls, as bench/counts.cpp
# names them.
with open(os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                       "bench", "counts.cpp")) as _counts:
    CASES += re.findall(r"^COUNT_CALL\(\d+, (\w+)\)", _counts.read(), re.M)
FLAGS = ["-O2", "-DNDEBUG", "-std=c++20", "-fstack-protector-strong",
         "-fstack-clash-protection", "-D_FORTIFY_SOURCE=2", "-Wl,-z,relro,-z,now", "-pie", "-fPIE"]
SOURCES = ["bench/counts.cpp", "bench/null_gpio.cpp"]
INCLUDES = ["driver", "gpio", "bench", "tests/support"]


def driver_sources(folder):
    """The driver's source files in folder (one in older revisions, several now)."""
    found = sorted(os.path.join(folder, name) for name in os.listdir(folder) if name.endswith(".cpp"))
    if not found:
        sys.exit("no driver source (.cpp) in %s" % folder)
    return found


def counts(arch, tmp, driver):
    cxx, extra, qemu, sysroot = TARGETS[arch]
    program = os.path.join(tmp, "counts_" + arch)
    subprocess.run([cxx, *FLAGS, *extra, *("-I" + os.path.join(ROOT, i) for i in INCLUDES),
                    *(os.path.join(ROOT, s) for s in SOURCES), *driver_sources(driver), "-o", program],
                   check=True)
    log = os.path.join(tmp, "trace_" + arch)
    subprocess.run([qemu, "-L", sysroot, "-singlestep", "-d", "exec,nochain", "-D", log, program],
                   check=True)
    # Each line is one instruction run, named by the function it lies in.
    found, spin, current = {}, 0, None
    pattern = re.compile(r"count_(\w+?)v?$")
    with open(log) as trace:
        for line in trace:
            name = line.rsplit("] ", 1)[-1].strip()
            m = pattern.search(name) if "count_" in name else None
            if m and m.group(1) != current:
                current = m.group(1)
            elif name in ("main", "_start", "__libc_start_main", "exit"):
                current = None
            if current:
                found[current] = found.get(current, 0) + 1
            if name.endswith("4spinj"):
                spin += 1
    os.remove(log)
    found["spin"] = spin
    return found


def main():
    args = sys.argv[1:]
    driver = os.path.join(ROOT, "driver")
    if args[:1] == ["--driver"]:
        driver = os.path.abspath(args[1])
        args = args[2:]
    archs = args or ["arm64", "armhf"]
    with tempfile.TemporaryDirectory(prefix="pcd8544_qemu_counts.") as tmp:
        for arch in archs:
            c = counts(arch, tmp, driver)
            print("%s, instructions under qemu-user, shape / bare walk:" % arch)
            for case in CASES:
                print("  %-20s %.3f (%d)" % (case, c[case] / c[case + "_bare"], c[case]))
            if c["spin"]:
                print("  %-20s %.4f (%d instructions, %d in the wait loop)" %
                      ("frame / its waits", c["display"] / c["spin"], c["display"], c["spin"]))
            else:
                print("  %-20s %d instructions (the wait loop is inlined: no ratio)" %
                      ("frame", c["display"]))


main()
