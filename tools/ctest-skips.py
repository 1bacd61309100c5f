#!/usr/bin/env python3
"""Prints why each test of a ctest run was skipped, from the run's JUnit
record (ctest --output-junit FILE): ctest itself names a skipped test but
shows none of its output.

  tools/ctest-skips.py JUNIT_FILE

The reason is GoogleTest's message for a GTEST_SKIP() (the lines between
"file:line: Skipped" and "[  SKIPPED ]"), otherwise the last line the test
printed (the scripts that end with status 77 print it last). Prints nothing
where nothing was skipped; a missing record is not an error (ctest may have
stopped before writing it).
"""
import re
import sys
import xml.etree.ElementTree as ET


def reason(output):
    lines = [line.rstrip() for line in output.splitlines()]
    gtest = []
    for i, line in enumerate(lines):
        if re.search(r":\d+: Skipped$", line) or line == "Skipped":
            message = []
            for following in lines[i + 1:]:
                if following.startswith("[  SKIPPED ]") or following.startswith("[       OK ]"):
                    break
                if following:
                    message.append(following)
            gtest.append(" ".join(message) or "GTEST_SKIP() without a message")
    if gtest:
        return "; ".join(dict.fromkeys(gtest))
    printed = [line for line in lines if line.strip()]
    return printed[-1].strip() if printed else "(it printed nothing)"


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: ctest-skips.py JUNIT_FILE")
    try:
        suite = ET.parse(sys.argv[1]).getroot()
    except FileNotFoundError:
        return
    skipped = []
    for case in suite.iter("testcase"):
        if case.find("skipped") is None:
            continue
        out = case.find("system-out")
        skipped.append((case.get("name"), reason((out.text or "") if out is not None else "")))
    if skipped:
        print("\nWhy the skipped tests were skipped:")
        for name, why in skipped:
            print(f"\t{name}: {why}")


if __name__ == "__main__":
    main()
