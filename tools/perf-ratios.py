#!/usr/bin/env python3
"""Runs the benchmarks of a build and prints every figure as a ratio taken in
this one run: instruction counts under callgrind and times from Google
Benchmark for the shapes against their bare walks, the frame time of
builds that move the driver by linking code ahead of it, and what a
partial refresh of the status screen sends against a whole frame.

  tools/perf-ratios.py BUILD_DIR [OLD_BUILD_DIR]

OLD_BUILD_DIR, when given, is a build of the same benchmarks over an older
driver (configured with -DPCD8544_BENCH_DRIVER_DIR=...), run beside it.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

CASES = ["fillrect_panel", "fillrect_wrapping", "drawrect_panel", "drawrect_wrapping",
         "fillcircle_r23", "fillcircle_r60"]
# The later shapes: the cases of bench/walks.h's kCalls, as bench/counts.cpp
# names them.
with open(os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                       "bench", "counts.cpp")) as _counts:
    CASES += re.findall(r"^COUNT_CALL\(\d+, (\w+)\)", _counts.read(), re.M)
OTHERS = ["status_screen", "line_fan", "drawcircle_r23", "drawbitmap"]
PADS = [0, 16, 32, 48]


def callgrind_counts(program):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, program],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        text = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out],
                              check=True, capture_output=True, text=True).stdout
    counts = {}
    for line in text.splitlines():
        m = re.match(r"\s*([\d,]+) .*count_(\w+)\(\) \[", line)
        if m:
            counts[m.group(2)] = int(m.group(1).replace(",", ""))
        m = re.match(r"\s*([\d,]+) .*:spin\(unsigned int\) \[", line)
        if m:
            counts["spin"] = int(m.group(1).replace(",", ""))
    return counts


def benchmark(program, *args):
    """The fastest repetition of each benchmark, in ns: on a busy machine the
    least disturbed run is the one closest to the code's own cost."""
    text = subprocess.run([program, "--benchmark_format=json", *args], check=True,
                          capture_output=True, text=True).stdout
    best = {}
    for b in json.loads(text)["benchmarks"]:
        if b.get("run_type") == "iteration":
            t = b["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6}[b["time_unit"]]
            best[b["run_name"]] = min(best.get(b["run_name"], t), t)
    return best


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    builds = sys.argv[1:]
    names = ["now"] + (["old"] if len(builds) == 2 else [])
    bench = [os.path.join(b, "bench") for b in builds]

    print("machine:", subprocess.run(["uname", "-m"], capture_output=True, text=True).stdout.strip(),
          next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo")
                if l.startswith("model name")), "?"))

    if shutil.which("valgrind"):
        print("\nInstructions, shape / bare walk (callgrind):")
        counts = [callgrind_counts(os.path.join(b, "bench_counts")) for b in bench]
        print("  %-20s" % "case" + "".join("%16s" % n for n in names))
        for case in CASES:
            row = "  %-20s" % case
            for c in counts:
                # An older driver may not have the shape at all.
                row += "%16s" % ("%.2f (%d)" % (c[case] / c[case + "_bare"], c[case])
                                 if case in c else "-")
            print(row)
        for name, c in zip(names, counts):
            if "spin" in c:
                print("  %-20s%16s" % ("frame / its waits", "%.4f" % (c["display"] / c["spin"])) +
                      "  (%s: %d instructions, %d in the wait loop)" % (name, c["display"], c["spin"]))
        if len(counts) == 2:
            print("\nInstructions of the rest of the drawing, now / old:")
            for case in OTHERS:
                print("  %-20s%16.3f" % (case, counts[0][case] / counts[1][case]))
    else:
        print("\n(valgrind not installed: no instruction counts)")

    print("\nTime, shape / bare walk (Google Benchmark, fastest of 5):")
    runs = [benchmark(os.path.join(b, "bench_primitives"), "--benchmark_repetitions=5",
                      "--benchmark_min_time=0.05") for b in bench]
    print("  %-20s" % "case" + "".join("%16s" % n for n in names))
    for case in CASES:
        shape, arg = case.split("_")
        row = "  %-20s" % case
        for r in runs:
            name = "%s/%s" % (shape, arg)
            row += "%16s" % ("%.2f" % (r[name] / r[name + "/bare"]) if name in r else "-")
        print(row)

    print("\nFrame time with code of N bytes linked ahead of the driver, / the fastest")
    print("(each build run 7 times in turn, the fastest run of each kept):")
    fastest_frames = []
    for name, b in zip(names, bench):
        times = {}
        for _ in range(7):
            for pad in PADS:
                r = benchmark(os.path.join(b, "bench_frame_pad%d" % pad),
                              "--benchmark_min_time=0.1")
                times[pad] = min(times.get(pad, r["BM_Frame"]), r["BM_Frame"])
        fastest = min(times.values())
        print("  %-4s" % name + "".join("  pad %2d: %.3f" % (p, t / fastest)
                                      for p, t in times.items()) +
              "   (spread %.1f %%)" % (100 * (max(times.values()) / fastest - 1)))
        print("        fastest frame / the wire's limit (517 bytes at 4.0 Mbit/s, 1.034 ms): "
              "%.2f" % (fastest / 1.034e6))
        fastest_frames.append(fastest)
    if len(fastest_frames) == 2:
        print("  fastest frame, now / old: %.3f" % (fastest_frames[0] / fastest_frames[1]))

    # Older builds may lack the partial refresh benchmark.
    partial = os.path.join(bench[0], "bench_partial")
    if os.path.exists(partial):
        print("\nStatus screen refresh when only the readings change (bench_partial), per refresh:")
        text = subprocess.run([partial, "--benchmark_format=json", "--benchmark_min_time=0.1"],
                              check=True, capture_output=True, text=True).stdout
        for b in json.loads(text)["benchmarks"]:
            line = "  %-28s bytes %6.1f (%.3f of the link's full frame)  pin writes %8.1f" % (
                b["name"], b["bytes"], b["of_full_frame"], b["pin_writes"])
            if "transfers" in b:
                line += "  transfers %5.1f" % b["transfers"]
            print(line)

main()
