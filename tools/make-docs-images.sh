#!/usr/bin/env bash
# Regenerates the pictures in docs/ by running the programs on the emulated
# panel, with no sleeping and no live view. Run from anywhere:
#   tools/make-docs-images.sh            (PRESET=ci or another to choose the build)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${PRESET:-default}
build=build/$preset

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j 8 --target example_fontsheet example_logo example_demo pcd8544_rpi
mkdir -p docs

emulate() {
  PCD8544_EMU_VIEW=never PCD8544_EMU_NO_SLEEP=1 "$@"
}

# The font: its four screens, two to a row.
rm -f docs/font.png
PCD8544_EMU_SHEET=docs/font.png:2 emulate "$build/examples/fontsheet"
echo "wrote docs/font.png"

# Each shipped font's glyphs, two screens to a row.
for font in small text digits; do
  rm -f "docs/font-$font.png"
  PCD8544_EMU_SHEET="docs/font-$font.png:2" emulate "$build/examples/fontsheet" "$font"
  echo "wrote docs/font-$font.png"
done

# A TrueType font through bdfgen: DejaVu Sans at 11 pixels, its table made
# in the build folder (Debian's fonts-dejavu-core).
dejavu=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
[ -f "$dejavu" ] || { echo "make-docs-images.sh: no $dejavu: install fonts-dejavu-core" >&2; exit 1; }
cmake --build --preset "$preset" -j 8 --target example_fontsheet_ttf
rm -f docs/font-dejavu.png
PCD8544_EMU_SHEET=docs/font-dejavu.png:2 emulate "$build/examples/fontsheet_ttf" dejavu
echo "wrote docs/font-dejavu.png"

# The logo, and the demo's screens four to a row.
PCD8544_EMU_EXIT_AFTER=1 PCD8544_EMU_PNG=docs/logo.png emulate "$build/examples/logo"
echo "wrote docs/logo.png"
rm -f docs/demo.png docs/demo.gif
PCD8544_EMU_SHEET=docs/demo.png:4 emulate "$build/examples/demo"
echo "wrote docs/demo.png"
# The demo again as an animated GIF, each screen held as long as the demo
# shows it.
PCD8544_EMU_GIF=docs/demo.gif PCD8544_EMU_SCALE=3 emulate "$build/examples/demo"
echo "wrote docs/demo.gif"

# The status program's first screen. It reads the kernel's thermal zone; where
# it can (root, a private mount namespace) a fixed reading of 48.312 degrees
# is mounted over it, so the picture does not depend on the machine.
status() {
  PCD8544_EMU_EXIT_AFTER=1 PCD8544_EMU_PNG=docs/status.png emulate "$build/app/pcd8544_rpi" >/dev/null
}
if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null; then
  export -f emulate status
  export build
  unshare -m bash -c 'mount -t tmpfs none /sys/class/thermal &&
    mkdir -p /sys/class/thermal/thermal_zone0 &&
    echo 48312 > /sys/class/thermal/thermal_zone0/temp && status'
else
  status
fi
echo "wrote docs/status.png"

# The examples of the display calls: the clock counting over a full minute,
# the menu screen by screen, the panel put to sleep and woken.
cmake --build --preset "$preset" -j 8 --target example_clock example_menu example_sleep \
  example_weather
rm -f docs/clock.png docs/menu.png docs/sleep.png docs/weather.png
PCD8544_EMU_SHEET=docs/clock.png:4 emulate "$build/examples/clock" 12:29:57 4
PCD8544_EMU_SHEET=docs/menu.png:4 emulate "$build/examples/menu"
PCD8544_EMU_SHEET=docs/sleep.png:4 emulate "$build/examples/sleep"
PCD8544_EMU_SHEET=docs/weather.png:3 emulate "$build/examples/weather"
echo "wrote docs/clock.png, docs/menu.png, docs/sleep.png and docs/weather.png"

# Drawing through the rotation, XOR mode and the clip window: the portrait
# gauge, the XOR-highlighted menu and the scrolling ticker, screen by screen.
cmake --build --preset "$preset" -j 8 --target example_portrait example_xor_menu example_ticker
rm -f docs/portrait.png docs/xor-menu.png docs/ticker.png
PCD8544_EMU_SHEET=docs/portrait.png:4 emulate "$build/examples/portrait"
PCD8544_EMU_SHEET=docs/xor-menu.png:4 emulate "$build/examples/xor_menu"
PCD8544_EMU_SHEET=docs/ticker.png:4 emulate "$build/examples/ticker"
echo "wrote docs/portrait.png, docs/xor-menu.png and docs/ticker.png"

# The shapes example's screens, five to a row.
cmake --build --preset "$preset" -j 8 --target example_shapes
rm -f docs/shapes.png
PCD8544_EMU_SHEET=docs/shapes.png:5 emulate "$build/examples/shapes"
echo "wrote docs/shapes.png"

# img2bitmap on a 512 x 512 colour picture of our own: by the threshold and
# dithered, side by side on the panel.
cmake --build --preset "$preset" -j 8 --target sphere_scene img2bitmap bitmap_preview
tables=$build/docs-bitmaps
mkdir -p "$tables"
"$build/tools/sphere_scene" docs/sphere.png
"$build/tools/img2bitmap" docs/sphere.png -o "$tables/sphere_threshold.h"
"$build/tools/img2bitmap" --dither docs/sphere.png -o "$tables/sphere.h"
rm -f docs/sphere-panel.png
PCD8544_EMU_SHEET=docs/sphere-panel.png:2 emulate "$build/tools/bitmap_preview" \
  "$tables/sphere_threshold.h" "$tables/sphere.h"
echo "wrote docs/sphere.png and docs/sphere-panel.png"

# A luma.core program (python/examples/luma_demo.py, Debian: python3-luma.core)
# on the emulated panel through pcd8544.luma: its canvas screen, and its
# terminal once the last line is printed (frame 6).
cmake --build --preset "$preset" -j 8 --target pcd8544_python
python_dir=$build/python
[ -d "$build/python/emulated" ] && python_dir=$build/python/emulated
for shot in 1:docs/luma.png 6:docs/luma-terminal.png; do
  PYTHONPATH=$python_dir PCD8544_EMU_EXIT_AFTER=${shot%%:*} PCD8544_EMU_PNG=${shot#*:} \
    emulate /usr/bin/python3 python/examples/luma_demo.py
done
echo "wrote docs/luma.png and docs/luma-terminal.png"
