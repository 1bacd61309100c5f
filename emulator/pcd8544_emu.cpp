// pcd8544_emu.cpp - the C API of the emulated panel, over the process-wide
// EmulatedPanel.
#include "pcd8544_emu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "emulated_panel.h"

using pcd8544::emu::EmulatedPanel;

extern "C" {

void pcd8544_emu_frame(void) {
  if (EmulatedPanel::instance().end_frame()) std::exit(0);
}

uint64_t pcd8544_emu_frame_count(void) { return EmulatedPanel::instance().frames(); }

int pcd8544_emu_pixel(int x, int y) {
  if (x < 0 || x >= pcd8544::emu::kWidth || y < 0 || y >= pcd8544::emu::kHeight) return -1;
  return EmulatedPanel::instance().controller().glass_pixel(x, y) ? 1 : 0;
}

int pcd8544_emu_ascii(char *buf, size_t size) {
  if (!buf || size < PCD8544_EMU_ASCII_SIZE) return -1;
  const auto &panel = EmulatedPanel::instance().controller();
  char *p = buf;
  for (int y = 0; y < pcd8544::emu::kHeight; y++) {
    for (int x = 0; x < pcd8544::emu::kWidth; x++) *p++ = panel.glass_pixel(x, y) ? '#' : '.';
    *p++ = '\n';
  }
  *p = '\0';
  return 0;
}

int pcd8544_emu_write_png(const char *path, int scale) {
  std::string error;
  if (!path) {
    std::fprintf(stderr, "pcd8544-emu: no path for the PNG\n");
    return -1;
  }
  if (!pcd8544::emu::write_png(EmulatedPanel::instance().controller(), path, scale, &error)) {
    std::fprintf(stderr, "pcd8544-emu: %s\n", error.c_str());
    return -1;
  }
  return 0;
}

uint64_t pcd8544_emu_fault_count(void) { return EmulatedPanel::instance().fault_count(); }

int pcd8544_emu_fault_text(uint64_t index, char *buf, size_t size) {
  if (!buf || size == 0) return -1;
  const auto fault = EmulatedPanel::instance().fault(index);
  if (!fault) return -1;
  std::snprintf(buf, size, "%s", fault->describe().c_str());
  return 0;
}

void pcd8544_emu_clear_faults(void) { EmulatedPanel::instance().clear_faults(); }
}
