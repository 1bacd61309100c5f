"""pcd8544_rpi's status screen from Python: greeting, CPU load, CPU temperature."""
import os

import pcd8544


def draw_status(lcd: pcd8544.Display, load: int, temp: float) -> None:
    """load: the kernel's 1-minute load figure (16 fraction bits); temp: degrees Celsius."""
    lcd.clear()
    lcd.text(0, 1, "Hello Vintrel!")
    lcd.line(0, 10, 83, 10)
    lcd.text(0, 21, f"CPU {load // 1000}%")
    lcd.text(0, 30, f"CPUTemp:{temp:.2f}")


def temperature() -> float:
    try:
        with open("/sys/class/thermal/thermal_zone0/temp") as f:
            return int(f.read()) / 1000
    except (OSError, ValueError):
        return 0.0  # no thermal zone, as on many virtual machines


if __name__ == "__main__":
    lcd = pcd8544.Display().init(contrast=45)
    while True:
        draw_status(lcd, round(os.getloadavg()[0] * 65536), temperature())
        lcd.show()
        pcd8544.delay(1000)
