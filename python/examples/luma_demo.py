"""A luma.core program on the PCD8544 panel: a canvas, a terminal and a
bouncing ball kept to a frame rate. Only make_device() names this driver;
the rest runs as it stands on any luma.core device of 84 x 48 or more."""
import time

from luma.core.render import canvas
from luma.core.sprite_system import framerate_regulator
from luma.core.virtual import terminal

from pcd8544.luma import pcd8544


def make_device() -> pcd8544:
    return pcd8544(rotate=0)


def title(device: pcd8544) -> None:
    with canvas(device) as draw:
        draw.rectangle(device.bounding_box, outline="white")
        draw.text((9, 3), "luma.core", fill="white")
        draw.line((4, 15, device.width - 5, 15), fill="white")
        draw.ellipse((8, 20, 30, 42), outline="white")
        draw.rectangle((36, 22, 54, 40), fill="white")
        draw.polygon([(60, 41), (70, 21), (80, 41)], outline="white")


def console(device: pcd8544) -> None:
    term = terminal(device, animate=False)
    for line in ("luma.core", "terminal on", "a PCD8544"):
        term.println(line)
    term.puts("ready.")
    term.flush()


def bounce(device: pcd8544, frames: int) -> None:
    regulator = framerate_regulator(fps=20)
    x, y, dx, dy = 10, 10, 3, 2
    for _ in range(frames):
        with regulator:
            with canvas(device) as draw:
                draw.ellipse((x - 4, y - 4, x + 4, y + 4), fill="white")
            x, y = x + dx, y + dy
            if not 4 <= x <= device.width - 5:
                dx = -dx
            if not 4 <= y <= device.height - 5:
                dy = -dy


if __name__ == "__main__":
    device = make_device()
    while True:
        title(device)
        time.sleep(3)
        console(device)
        time.sleep(3)
        bounce(device, 100)
