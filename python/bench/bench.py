"""What the status screen and a frame cost from Python.

Run it on a build of the package, for example on GPIO calls that do nothing
(the driver's own cost) or on the emulated panel without sleeping:

    PYTHONPATH=build/default/python/null /usr/bin/python3 python/bench/bench.py
    PCD8544_EMU_NO_SLEEP=1 PCD8544_EMU_VIEW=never \\
      PYTHONPATH=build/default/python /usr/bin/python3 python/bench/bench.py

Each figure is the best of 5 runs of many iterations, per iteration.
"""
import os
import sys
import time

import pcd8544

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples"))
import status  # noqa: E402  (the docs' example)


def per_call(fn, seconds=0.2):
    """Seconds per call of fn: the best of 5 runs of about `seconds` each."""
    n = 1
    while True:
        start = time.perf_counter()
        for _ in range(n):
            fn()
        if time.perf_counter() - start > seconds / 10:
            break
        n *= 4
    n = max(1, int(n * seconds / 10 / (time.perf_counter() - start) * 10))
    best = float("inf")
    for _ in range(5):
        start = time.perf_counter()
        for _ in range(n):
            fn()
        best = min(best, (time.perf_counter() - start) / n)
    return best


def main():
    lcd = pcd8544.Display().init()

    def status_screen():  # the C benchmark's calls, the same strings
        lcd.clear()
        lcd.text(0, 1, "Hello Vintrel!")
        lcd.line(0, 10, 83, 10)
        lcd.text(0, 21, "CPU 65%")
        lcd.text(0, 30, "CPUTemp:48.31")

    rows = [
        ("status screen drawn (5 calls)", status_screen),
        ("status screen, example's draw_status()", lambda: status.draw_status(lcd, 65536, 48.312)),
        ("one pixel", lambda: lcd.pixel(10, 10)),
        ("frame sent: show()", lcd.show),
    ]
    try:
        from PIL import Image, ImageDraw, ImageFont
    except ImportError:
        Image = None
    if Image is not None:
        font = ImageFont.load_default()

        def pillow_screen():
            image = Image.new("1", (84, 48), 1)
            draw = ImageDraw.Draw(image)
            draw.text((0, 1), "Hello Vintrel!", font=font, fill=0)
            draw.line((0, 10, 83, 10), fill=0)
            draw.text((0, 21), "CPU 65%", font=font, fill=0)
            draw.text((0, 30), "CPUTemp:48.31", font=font, fill=0)
            return image

        picture = pillow_screen()
        rows += [
            ("status screen drawn with Pillow", pillow_screen),
            ("Pillow image into the buffer: draw_image()", lambda: lcd.draw_image(picture)),
        ]

    # For comparison: only the pin writes of one frame (517 bytes, each
    # framed by chip select, 8 data and clock writes per bit) as a Python
    # loop over a function that does nothing, with no waits at all.
    frame = bytes(517)

    def write(pin, level):
        pass

    def python_pin_writes():
        for byte in frame:
            write(3, 0)
            for bit in range(7, -1, -1):
                write(1, (byte >> bit) & 1)
                write(0, 1)
                write(0, 0)
            write(3, 1)

    rows.append(("for comparison: a frame's pin writes as a Python loop", python_pin_writes))

    print(f"pcd8544 on the {pcd8544.BACKEND} backend, Python {sys.version.split()[0]}")
    for name, fn in rows:
        t = per_call(fn)
        print(f"  {name:54s} {t * 1e6:10.2f} us")


if __name__ == "__main__":
    main()
