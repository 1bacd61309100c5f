"""The status screen of pcd8544_rpi, from Python: greeting, CPU load, CPU temperature."""
import os

import pcd8544


def draw_status(lcd, load, temp):
    """load: the kernel's 1-minute load figure (16 fraction bits); temp: degrees Celsius."""
    lcd.clear()
    lcd.text(0, 1, "Hello Vintrel!")
    lcd.line(0, 10, 83, 10)
    lcd.text(0, 21, f"CPU {load // 1000}%")
    lcd.text(0, 30, f"CPUTemp:{temp:.2f}")


def reading():
    """The 1-minute load (to the 1/100 of /proc/loadavg) and thermal zone 0 (0 without one)."""
    load = round(os.getloadavg()[0] * 65536)
    try:
        with open("/sys/class/thermal/thermal_zone0/temp") as f:
            return load, int(f.read()) / 1000
    except (OSError, ValueError):
        return load, 0.0


if __name__ == "__main__":
    lcd = pcd8544.Display().init(contrast=45)
    while True:
        draw_status(lcd, *reading())
        lcd.show()
        pcd8544.delay(1000)
