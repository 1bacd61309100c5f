// The tracefs reader on a record with one of each thing it must tell apart.
#include "tracefs_events.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using pcd8544::tracefs::Events;
using pcd8544::tracefs::Note;
using pcd8544::tracefs::PinWrite;
using pcd8544::tracefs::read_events;

Events read(const std::string &text, long base) {
  std::istringstream in(text);
  return read_events(in, base);
}

TEST(TracefsEvents, WritesOnTheFiveLinesAndNotesForTheRest) {
  const Events events = read(
      "# tracer: nop\n"
      "#\n"
      "# entries-in-buffer/entries-written: 9/12   #P:2\n"
      "#           TASK-PID     CPU#  |||||  TIMESTAMP  FUNCTION\n"
      "     pcd8544_rpi-87  [001] .....  10.000001: gpio_value: 529 set 0\n"  // 17: pin 0
      "     pcd8544_rpi-87  [001] .....  10.000002: gpio_value: 535 set 1\n"  // 23: pin 4
      "     gpioget-90      [002] .....  10.000003: gpio_value: 530 get 1\n"  // read-back
      "CPU:1 [LOST 3 EVENTS]\n"
      "     pcd8544_rpi-87  [001] .....  10.000004: gpio_value: 528 set 1\n"  // 16: not ours
      "     pcd8544_rpi-87  [001] .....  10.000005: gpio_value: 539 set 1\n"  // 27: pin 2
      "     pcd8544_rpi-87  [001] .....  10.000006: gpio_value: 534 sat\n"
      "     pcd8544_rpi-87  [001] .....  10.000007: gpio_value: 534 set 7\n"  // 22: pin 3
      "     pcd8544_rpi-87  [001] .....  10.000008: gpio_value: 17 set 1\n",  // below the base
      512);
  EXPECT_TRUE(events.header_seen);
  EXPECT_EQ(events.writes, (std::vector<PinWrite>{{0, 0}, {4, 1}, {2, 1}, {3, 1}}));
  ASSERT_EQ(events.notes.size(), 5u);
  const struct {
    Note::Kind kind;
    size_t line_number;
    long gpio;
  } expected[] = {{Note::kOverwritten, 3, 0},
                  {Note::kLost, 8, 0},
                  {Note::kOtherLine, 9, 528},
                  {Note::kMalformed, 11, 0},
                  {Note::kOtherLine, 13, 17}};
  for (size_t i = 0; i < events.notes.size(); i++) {
    SCOPED_TRACE("note " + std::to_string(i) + ": " + events.notes[i].text);
    EXPECT_EQ(events.notes[i].kind, expected[i].kind);
    EXPECT_EQ(events.notes[i].line_number, expected[i].line_number);
    EXPECT_EQ(events.notes[i].gpio, expected[i].gpio);
  }
  EXPECT_EQ(events.notes[0].kept, 9u);
  EXPECT_EQ(events.notes[0].written, 12u);
  EXPECT_EQ(count_notes(events, Note::kOtherLine), 2u);
}

TEST(TracefsEvents, AWholeRecordHasNoNotes) {
  const Events events = read(
      "# entries-in-buffer/entries-written: 1/1   #P:1\n"
      "  x-1 [000] ..... 1.0: gpio_value: 18 set 1\n",
      0);
  EXPECT_TRUE(events.header_seen);
  EXPECT_TRUE(events.notes.empty());
  EXPECT_EQ(events.writes, (std::vector<PinWrite>{{1, 1}}));
  EXPECT_FALSE(read("  x-1 [000] ..... 1.0: gpio_value: 18 set 1\n", 0).header_seen);
}

}  // namespace
