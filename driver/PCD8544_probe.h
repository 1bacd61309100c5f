/*
 * PCD8544_probe.h - test-only window into the driver's private state.
 *
 * Compiled in only when the driver is built with PCD8544_PROBE defined (the
 * test suites' copy of the driver). The ordinary library has none of this:
 * its private state stays private and its busy-waits count nothing but time.
 */
#ifndef PCD8544_PROBE_H
#define PCD8544_PROBE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct pcd8544_text_state {
  uint8_t cursor_x, cursor_y, textsize, textcolor;
};

struct pcd8544_pins {
  int8_t sclk, din, dc, cs, rst;
};

/* Busy-wait decrements made since the counter was last set. */
extern uint64_t pcd8544_probe_decrements;

/* Called for every updateBoundingBox() report, when set. */
extern void (*pcd8544_probe_on_extent)(uint8_t a, uint8_t b, uint8_t c, uint8_t d);

/* Called for every my_setpixel() call, before the bounds check, when set. */
extern void (*pcd8544_probe_on_setpixel)(uint8_t x, uint8_t y, uint8_t color);

struct pcd8544_text_state pcd8544_probe_get_text_state(void);
void pcd8544_probe_set_text_state(struct pcd8544_text_state s);
struct pcd8544_pins pcd8544_probe_get_pins(void);

/* The private pixel writer, for tests of its own rules. */
void pcd8544_probe_setpixel(uint8_t x, uint8_t y, uint8_t color);

/* Back to the state at program start: buffer, text state and pins all zero,
 * hooks unset, counter zero, the bit-banged link in force, the panel's
 * memory unknown, the SPI speed at its default. */
void pcd8544_probe_reset(void);

#ifdef __cplusplus
}
#endif

#endif /* PCD8544_PROBE_H */
