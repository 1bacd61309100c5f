// counts.cpp - one call of each measured shape and of its bare walk, each
// inside a function of its own, for instruction counts under callgrind:
//   valgrind --tool=callgrind --callgrind-out-file=FILE bench_counts
//   callgrind_annotate --inclusive=yes FILE | grep count_
// tools/perf-ratios.py does both and prints the ratios.
#include <cstdio>

#include "PCD8544.h"
#include "walks.h"

using namespace pcd8544::bench;

namespace {
volatile uint8_t colour = 1;
}

#define COUNT(name, call)              \
  [[gnu::noipa]] void count_##name() { \
    const uint8_t color = colour;      \
    call;                              \
  }

COUNT(fillrect_panel, LCDfillrect(0, 0, 84, 48, color))
COUNT(fillrect_panel_bare, bare_fillrect(0, 0, 84, 48, color))
COUNT(fillrect_wrapping, LCDfillrect(200, 30, 100, 40, color))
COUNT(fillrect_wrapping_bare, bare_fillrect(200, 30, 100, 40, color))
COUNT(drawrect_panel, LCDdrawrect(0, 0, 84, 48, color))
COUNT(drawrect_panel_bare, bare_drawrect(0, 0, 84, 48, color))
COUNT(drawrect_wrapping, LCDdrawrect(200, 30, 100, 40, color))
COUNT(drawrect_wrapping_bare, bare_drawrect(200, 30, 100, 40, color))
COUNT(fillcircle_r23, LCDfillcircle(41, 23, 23, color))
COUNT(fillcircle_r23_bare, bare_fillcircle(41, 23, 23, color))
COUNT(fillcircle_r60, LCDfillcircle(41, 23, 60, color))
COUNT(fillcircle_r60_bare, bare_fillcircle(41, 23, 60, color))

// The later shapes, through kCalls (the same indirect call on both sides):
// case i of the table under its name, counted where the driver has it.
#define COUNT_CALL(i, name)                 \
  COUNT(name, kCalls[i].driver(color))      \
  COUNT(name##_bare, kCalls[i].bare(color)) \
  void run_##name() {                       \
    if (!kCalls[i].present()) return;       \
    count_##name();                         \
    count_##name##_bare();                  \
  }
COUNT_CALL(0, drawhline_panel)
COUNT_CALL(1, drawhline_wrapping)
COUNT_CALL(2, drawvline_panel)
COUNT_CALL(3, drawvline_wrapping)
COUNT_CALL(4, drawtriangle_panel)
COUNT_CALL(5, drawtriangle_offpanel)
COUNT_CALL(6, filltriangle_panel)
COUNT_CALL(7, filltriangle_offpanel)
COUNT_CALL(8, drawroundrect_panel)
COUNT_CALL(9, drawroundrect_wrapping)
COUNT_CALL(10, fillroundrect_panel)
COUNT_CALL(11, fillroundrect_wrapping)
COUNT_CALL(12, drawellipse_e41x23)
COUNT_CALL(13, drawellipse_e100x60)
COUNT_CALL(14, fillellipse_e41x23)
COUNT_CALL(15, fillellipse_e100x60)
COUNT_CALL(16, drawpolygon_star)
COUNT_CALL(17, fillpolygon_star)
COUNT_CALL(18, fillpolygon_offpanel)
COUNT_CALL(19, fillrect_clipped)
COUNT_CALL(20, fillcircle_clipped)
COUNT_CALL(21, fillpolygon_clipped)
COUNT_CALL(22, fillrect_xor)
COUNT_CALL(23, drawrect_xor)
COUNT_CALL(24, fillcircle_xor)
COUNT_CALL(25, fillpolygon_xor)

// The rest of the drawing, for comparing one driver with another.
COUNT(status_screen, {
  LCDclear();
  LCDdrawstring(0, 1, "Hello Vintrel!");
  LCDdrawline(0, 10, 83, 10, color);
  LCDdrawstring(0, 21, "CPU 65%");
  LCDdrawstring(0, 30, "CPUTemp:48.31");
})
COUNT(line_fan, {
  for (uint8_t x = 0; x < LCDWIDTH; x++) LCDdrawline(0, LCDHEIGHT - 1, x, 0, color);
  for (uint8_t y = 0; y < LCDHEIGHT; y++) LCDdrawline(0, LCDHEIGHT - 1, LCDWIDTH - 1, y, color);
})
COUNT(drawcircle_r23, LCDdrawcircle(41, 23, 23, color))
COUNT(drawbitmap, LCDdrawbitmap(0, 0, pi_logo, LCDWIDTH, LCDHEIGHT, color))

// One frame transfer: its busy-waits are the only calls of the wait loop in
// this program, so the two counts give what the rest of the transfer costs.
COUNT(display, (void)color; LCDdisplay())

int main() {
  count_display();
  count_status_screen();
  count_line_fan();
  count_drawcircle_r23();
  count_drawbitmap();
  count_fillrect_panel();
  count_fillrect_panel_bare();
  count_fillrect_wrapping();
  count_fillrect_wrapping_bare();
  count_drawrect_panel();
  count_drawrect_panel_bare();
  count_drawrect_wrapping();
  count_drawrect_wrapping_bare();
  count_fillcircle_r23();
  count_fillcircle_r23_bare();
  count_fillcircle_r60();
  count_fillcircle_r60_bare();
  run_drawhline_panel();
  run_drawhline_wrapping();
  run_drawvline_panel();
  run_drawvline_wrapping();
  run_drawtriangle_panel();
  run_drawtriangle_offpanel();
  run_filltriangle_panel();
  run_filltriangle_offpanel();
  run_drawroundrect_panel();
  run_drawroundrect_wrapping();
  run_fillroundrect_panel();
  run_fillroundrect_wrapping();
  run_drawellipse_e41x23();
  run_drawellipse_e100x60();
  run_fillellipse_e41x23();
  run_fillellipse_e100x60();
  run_drawpolygon_star();
  run_fillpolygon_star();
  run_fillpolygon_offpanel();
  run_fillrect_clipped();
  run_fillcircle_clipped();
  run_fillpolygon_clipped();
  run_fillrect_xor();
  run_drawrect_xor();
  run_fillcircle_xor();
  run_fillpolygon_xor();
  return pcd8544_buffer[0] == 0x5A;
}
