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

const char *pcd8544_emu_fault_name(enum pcd8544_emu_fault_kind kind) {
  if (kind < PCD8544_EMU_FAULT_NO_RESET || kind > PCD8544_EMU_FAULT_SPI_TOO_FAST) return nullptr;
  return pcd8544::emu::fault_kind_name(static_cast<pcd8544::emu::FaultKind>(kind));
}

int pcd8544_emu_fault_info(uint64_t index, struct pcd8544_emu_fault *out) {
  if (!out) return -1;
  const auto fault = EmulatedPanel::instance().fault(index);
  if (!fault) return -1;
  out->kind = static_cast<pcd8544_emu_fault_kind>(fault->kind);
  out->byte_index = fault->byte_index;
  out->value = fault->value;
  return 0;
}

int pcd8544_emu_memory(uint8_t *buf, size_t size) {
  if (!buf || size < PCD8544_EMU_MEMORY_SIZE) return -1;
  const auto &memory = EmulatedPanel::instance().controller().memory();
  std::memcpy(buf, memory.data(), memory.size());
  return 0;
}

void pcd8544_emu_get_state(struct pcd8544_emu_state *out) {
  if (!out) return;
  const auto &c = EmulatedPanel::instance().controller();
  out->powered_down = c.powered_down();
  out->vertical_addressing = c.vertical_addressing();
  out->extended_set = c.extended_set();
  out->mode = static_cast<pcd8544_emu_display_mode>(c.display_mode());
  out->vop = c.vop();
  out->bias = c.bias();
  out->temperature_coefficient = c.temperature_coefficient();
  out->x_address = c.x_address();
  out->y_address = c.y_address();
  out->has_been_reset = c.has_been_reset();
}

void pcd8544_emu_get_counters(struct pcd8544_emu_counters *out) {
  if (!out) return;
  const auto &n = EmulatedPanel::instance().controller().counters();
  *out = {n.rising_edges, n.bytes,        n.commands,      n.data_bytes,
          n.resets,       n.dropped_bits, n.spi_transfers, n.spi_bytes};
}
}

// The C enums are the model's, value for value.
namespace {
using pcd8544::emu::DisplayMode;
using pcd8544::emu::FaultKind;
static_assert(PCD8544_EMU_MEMORY_SIZE == pcd8544::emu::kWidth * pcd8544::emu::kBanks);
static_assert(PCD8544_EMU_FAULT_NO_RESET == static_cast<int>(FaultKind::kNoReset));
static_assert(PCD8544_EMU_FAULT_BYTE_CUT_SHORT == static_cast<int>(FaultKind::kByteCutShort));
static_assert(PCD8544_EMU_FAULT_RESERVED == static_cast<int>(FaultKind::kReservedInstruction));
static_assert(PCD8544_EMU_FAULT_X_OUT_OF_RANGE == static_cast<int>(FaultKind::kXOutOfRange));
static_assert(PCD8544_EMU_FAULT_Y_OUT_OF_RANGE == static_cast<int>(FaultKind::kYOutOfRange));
static_assert(PCD8544_EMU_FAULT_SPI_CE_HIGH == static_cast<int>(FaultKind::kSpiChipEnableHigh));
static_assert(PCD8544_EMU_FAULT_SPI_TOO_FAST == static_cast<int>(FaultKind::kSpiTooFast));
static_assert(PCD8544_EMU_MODE_BLANK == static_cast<int>(DisplayMode::kBlank));
static_assert(PCD8544_EMU_MODE_NORMAL == static_cast<int>(DisplayMode::kNormal));
static_assert(PCD8544_EMU_MODE_ALL_ON == static_cast<int>(DisplayMode::kAllOn));
static_assert(PCD8544_EMU_MODE_INVERSE == static_cast<int>(DisplayMode::kInverse));
}  // namespace
