/*
 * pcd8544_emu.h - the emulated PCD8544 panel, for a program linked with the
 * emulated GPIO backend (libpcd8544_emulated) instead of a hardware one.
 *
 * The backend provides the four GPIO calls of pcd8544_gpio.h: wiringPiSetup,
 * pinMode, digitalWrite and delay. digitalWrite drives a model of the
 * controller instead of pins, and delay() ends a frame: the live view on
 * standard error, the PNG, sheet and GIF captures, PCD8544_EMU_EXIT_AFTER.
 * Settings come from PCD8544_EMU_* environment variables (see the emulator's
 * documentation). The calls below let a program, or its tests, ask what the
 * panel shows.
 *
 * "The glass" is what the panel shows now, after the last transfer: dark
 * pixels where display memory is set in normal mode, nothing while powered
 * down or blank.
 */
#ifndef PCD8544_EMU_H
#define PCD8544_EMU_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The size of a buffer for pcd8544_emu_ascii(): 48 lines of 84 characters,
 * each ended by '\n', then the terminating NUL. */
#define PCD8544_EMU_ASCII_SIZE (48 * 85 + 1)

/* Ends a frame now, as delay() does, without sleeping: the live view, the
 * PNG, sheet and GIF, and the PCD8544_EMU_EXIT_AFTER count. */
void pcd8544_emu_frame(void);

/* Frames ended so far, by delay() or pcd8544_emu_frame(). */
uint64_t pcd8544_emu_frame_count(void);

/* The glass at (x, y): 1 dark, 0 light, -1 off the panel. */
int pcd8544_emu_pixel(int x, int y);

/* The glass as '#' (dark) and '.' (light) art, NUL-terminated. Returns 0,
 * or -1 (buf untouched) if size is below PCD8544_EMU_ASCII_SIZE. */
int pcd8544_emu_ascii(char *buf, size_t size);

/* Writes the glass as a PNG of scale x scale pixels per panel pixel (1-64),
 * in the colours of the real panel. Returns 0, or -1 with one line on
 * standard error. */
int pcd8544_emu_write_png(const char *path, int scale);

/* Protocol faults (bytes cut short, reserved instructions, addresses off
 * the panel, a byte before any reset) recorded since the start or the last
 * pcd8544_emu_clear_faults(). */
uint64_t pcd8544_emu_fault_count(void);

/* Fault number index (from 0) as one line of text, NUL-terminated and cut
 * to size. Returns 0, or -1 if there is no such fault (the first 1024 since
 * the last clear are kept) or size is 0. */
int pcd8544_emu_fault_text(uint64_t index, char *buf, size_t size);

/* Forgets the faults recorded so far. */
void pcd8544_emu_clear_faults(void);

#ifdef __cplusplus
}
#endif

#endif /* PCD8544_EMU_H */
