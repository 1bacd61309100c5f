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
 * down or blank. Below the glass, the controller itself: its display memory,
 * its state, its protocol faults and its counters, for tests that replay a
 * byte stream (bit-banged or SPI) and check what the chip made of it.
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

/* The kinds of protocol fault; pcd8544_emu_fault_name() gives each its
 * text, the one pcd8544_emu_fault_text() uses. */
enum pcd8544_emu_fault_kind {
  PCD8544_EMU_FAULT_NO_RESET = 0,       /* a byte before any reset pulse (once) */
  PCD8544_EMU_FAULT_BYTE_CUT_SHORT = 1, /* SCE rose or RES fell mid-byte */
  PCD8544_EMU_FAULT_RESERVED = 2,       /* a reserved or undefined instruction */
  PCD8544_EMU_FAULT_X_OUT_OF_RANGE = 3, /* Set X above 83, or data written there */
  PCD8544_EMU_FAULT_Y_OUT_OF_RANGE = 4, /* Set Y above 5, or data written there */
  PCD8544_EMU_FAULT_SPI_CE_HIGH = 5,    /* an SPI byte while SCE was high */
  PCD8544_EMU_FAULT_SPI_TOO_FAST = 6    /* an SPI transfer above 4 MHz */
};

/* The kind's text ("byte cut short"), or NULL for no such kind. */
const char *pcd8544_emu_fault_name(enum pcd8544_emu_fault_kind kind);

struct pcd8544_emu_fault {
  enum pcd8544_emu_fault_kind kind;
  uint64_t byte_index; /* whole bytes received before the fault */
  uint8_t value;       /* the byte concerned (the partial bits if cut short) */
};

/* Fault number index (from 0), as pcd8544_emu_fault_text() counts them.
 * Returns 0, or -1 (out untouched) if there is no such fault. */
int pcd8544_emu_fault_info(uint64_t index, struct pcd8544_emu_fault *out);

/* Display memory: 6 banks of 84 column bytes, bank after bank; bit 0 is the
 * top row of a bank. Until written it holds what a chip holds at power-on:
 * noise. */
#define PCD8544_EMU_MEMORY_SIZE 504

/* Copies the display memory into buf. Returns 0, or -1 (buf untouched) if
 * size is below PCD8544_EMU_MEMORY_SIZE. */
int pcd8544_emu_memory(uint8_t *buf, size_t size);

/* Display control: the D and E bits of the last Display control. */
enum pcd8544_emu_display_mode {
  PCD8544_EMU_MODE_BLANK = 0,
  PCD8544_EMU_MODE_NORMAL = 1,
  PCD8544_EMU_MODE_ALL_ON = 2,
  PCD8544_EMU_MODE_INVERSE = 3
};

/* The controller's state, as its instructions left it. */
struct pcd8544_emu_state {
  int powered_down;        /* Function set PD (1 also before the first reset) */
  int vertical_addressing; /* Function set V */
  int extended_set;        /* Function set H: the extended instruction set */
  enum pcd8544_emu_display_mode mode;
  uint8_t vop;                     /* Set Vop, 0-127 */
  uint8_t bias;                    /* Bias system, 0-7 */
  uint8_t temperature_coefficient; /* Temperature control, 0-3 */
  uint8_t x_address;               /* the next data byte's column (0-83) */
  uint8_t y_address;               /* and bank (0-5) */
  int has_been_reset;              /* a reset pulse came */
};

/* Fills *out with the controller's state now. */
void pcd8544_emu_get_state(struct pcd8544_emu_state *out);

/* What came in since the start. */
struct pcd8544_emu_counters {
  uint64_t rising_edges;  /* SCLK rising edges with SCE low and RES high */
  uint64_t bytes;         /* whole bytes, bit-banged or SPI */
  uint64_t commands;      /* of them with D/C low */
  uint64_t data_bytes;    /* and with D/C high */
  uint64_t resets;        /* RES falling edges */
  uint64_t dropped_bits;  /* bits of bytes cut short */
  uint64_t spi_transfers; /* SPI transfers */
  uint64_t spi_bytes;     /* bytes that came whole by SPI */
};

/* Fills *out with the counters now. */
void pcd8544_emu_get_counters(struct pcd8544_emu_counters *out);

#ifdef __cplusplus
}
#endif

#endif /* PCD8544_EMU_H */
