/* A C program on the emulated backend that replays an SPI stream, as a
 * test of another driver would, and checks through pcd8544_emu.h what the
 * controller made of it: display memory, state, counters and the one fault
 * the stream holds. Prints "ok", or what differed (exit status 1). */
#include <stdio.h>
#include <string.h>

#include "gpio.h"
#include "pcd8544_emu.h"

enum { kDc = 2, kRst = 4 };

static int failures;

static void check(int ok, const char *what) {
  if (!ok) {
    printf("differs: %s\n", what);
    failures++;
  }
}

/* One run of bytes at one D/C level, as the stream was logged. */
static void send(int dc, const unsigned char *bytes, int n) {
  unsigned char copy[16];
  memcpy(copy, bytes, (size_t)n);
  digitalWrite(kDc, dc);
  wiringPiSPIDataRW(0, copy, n);
}

int main(void) {
  if (wiringPiSetup() == -1 || wiringPiSPISetup(0, 4000000) < 0) return 2;
  pinMode(kDc, GPIO_OUTPUT);
  pinMode(kRst, GPIO_OUTPUT);
  digitalWrite(kRst, GPIO_LOW);
  digitalWrite(kRst, GPIO_HIGH);

  /* Extended set: bias 3, temperature coefficient 2, Vop 0x45; then the
   * basic set, normal mode, bank 1, column 10; a reserved instruction; three
   * data bytes. */
  static const unsigned char setup[] = {0x21, 0x13, 0x06, 0xC5, 0x20, 0x0C, 0x41, 0x8A, 0x10};
  static const unsigned char data[] = {0xAA, 0x55, 0xFF};
  send(0, setup, sizeof setup);
  send(1, data, sizeof data);

  uint8_t memory[PCD8544_EMU_MEMORY_SIZE];
  check(pcd8544_emu_memory(memory, sizeof memory - 1) == -1, "a short buffer is refused");
  check(pcd8544_emu_memory(memory, sizeof memory) == 0, "memory copied");
  check(memory[84 + 10] == 0xAA && memory[84 + 11] == 0x55 && memory[84 + 12] == 0xFF,
        "the data bytes at bank 1, columns 10-12");

  struct pcd8544_emu_state state;
  pcd8544_emu_get_state(&state);
  check(!state.powered_down && !state.vertical_addressing && !state.extended_set, "function set");
  check(state.mode == PCD8544_EMU_MODE_NORMAL, "normal mode");
  check(state.vop == 0x45 && state.bias == 3 && state.temperature_coefficient == 2,
        "Vop, bias and temperature coefficient");
  check(state.x_address == 13 && state.y_address == 1, "the address after the data");
  check(state.has_been_reset, "the reset pulse");

  struct pcd8544_emu_counters counters;
  pcd8544_emu_get_counters(&counters);
  check(counters.spi_transfers == 2 && counters.spi_bytes == 12 && counters.bytes == 12,
        "two transfers of 12 bytes");
  check(counters.commands == 9 && counters.data_bytes == 3, "9 commands, 3 data bytes");
  check(counters.resets == 1 && counters.dropped_bits == 0, "one reset, no bits dropped");

  struct pcd8544_emu_fault fault;
  check(pcd8544_emu_fault_count() == 1, "one fault");
  check(pcd8544_emu_fault_info(0, &fault) == 0 && fault.kind == PCD8544_EMU_FAULT_RESERVED &&
            fault.value == 0x10 && fault.byte_index == 8,
        "the reserved instruction, the ninth byte");
  check(strcmp(pcd8544_emu_fault_name(fault.kind), "reserved instruction") == 0, "its name");
  check(pcd8544_emu_fault_info(1, &fault) == -1, "no second fault");
  check(pcd8544_emu_fault_name((enum pcd8544_emu_fault_kind)99) == NULL, "no kind 99");

  if (failures) return 1;
  puts("ok");
  return 0;
}
