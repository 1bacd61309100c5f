#!/usr/bin/env bash
# Regenerates the pictures in docs/ by running the example programs on the
# emulated panel, with no sleeping and no live view. Run from anywhere:
#   tools/make-docs-images.sh            (PRESET=ci or another to choose the build)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${PRESET:-default}
build=build/$preset

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j 8 --target example_fontsheet
mkdir -p docs

emulate() {
  PCD8544_EMU_VIEW=never PCD8544_EMU_NO_SLEEP=1 "$@"
}

# The font: its four screens, two to a row.
rm -f docs/font.png
PCD8544_EMU_SHEET=docs/font.png:2 emulate "$build/examples/fontsheet"
echo "wrote docs/font.png"
