#!/usr/bin/env bash
# Redraws the pictures in docs/ on the emulated panel. Run from the repository
# root after a build of the default preset (make build). One command a picture.
set -euo pipefail
export PCD8544_EMU_VIEW=never PCD8544_EMU_NO_SLEEP=1

PCD8544_EMU_EXIT_AFTER=1 PCD8544_EMU_PNG=docs/logo.png build/default/examples/logo
PCD8544_EMU_SHEET=docs/demo.png:4 build/default/examples/demo
