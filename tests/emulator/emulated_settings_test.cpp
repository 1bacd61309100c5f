// The emulated panel's environment settings: what is accepted, what is
// refused with a line that names the variable, and the PNG frame pattern.
#include "emulated_settings.h"

#include <gtest/gtest.h>

#include <map>

namespace pcd8544::emu {
namespace {

TEST(FramePath, NumbersOnlyAPatternWithOneIntegerConversion) {
  struct Case {
    const char *pattern;
    const char *frame_7;  // the path for frame 7
  };
  // A doubled percent sign shrinks to one only when the string also holds its single integer
  // conversion: "100%%-%02d.png" gives "100%-07.png", while "100%%.png" keeps both signs.
  const Case cases[] = {
      {"panel.png", "panel.png"},
      {"f%d.png", "f7.png"},
      {"f%i.png", "f7.png"},
      {"f%03d.png", "f007.png"},
      {"f%3u.png", "f  7.png"},
      {"100%%-%02d.png", "100%-07.png"},
      // Anything else is a plain path, taken as it stands.
      {"100%%.png", "100%%.png"},
      {"f%d-%d.png", "f%d-%d.png"},
      {"f%s.png", "f%s.png"},
      {"f%n.png", "f%n.png"},
      {"f%ld.png", "f%ld.png"},
      {"f%123d.png", "f%123d.png"},
      {"f%.png", "f%.png"},
      {"f%", "f%"},
      {"%d%%%s", "%d%%%s"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(frame_path(c.pattern, 7), c.frame_7) << c.pattern;
    // The expected answer is derived from the table: a row counts as a pattern exactly when frame
    // 7 changes its text. A new row whose expansion equals its own pattern would therefore be
    // judged wrongly.
    EXPECT_EQ(is_frame_pattern(c.pattern), std::string(c.pattern) != c.frame_7) << c.pattern;
    // The same into a buffer, as each frame does it, allocating nothing.
    char buf[64];
    ASSERT_TRUE(frame_path(c.pattern, 7, buf, sizeof buf)) << c.pattern;
    EXPECT_STREQ(buf, c.frame_7) << c.pattern;
  }
  // The width is a minimum, so a frame number longer than it keeps all its digits.
  EXPECT_EQ(frame_path("f%02d.png", 1234), "f1234.png");
  // A buffer too small is refused, and still ends in NUL.
  char small[8];
  // The full result, "frame005.png", needs 12 characters plus the NUL, 13 bytes against the 8
  // given.
  EXPECT_FALSE(frame_path("frame%03d.png", 5, small, sizeof small));
  EXPECT_EQ(small[sizeof small - 1], '\0');
  char exact[10];
  // "f0005.png" is 9 characters plus the NUL, so it fills the buffer to the last byte and must
  // still be accepted.
  EXPECT_TRUE(frame_path("f%04d.png", 5, exact, sizeof exact));
  EXPECT_STREQ(exact, "f0005.png");
}

TEST(PinsSetting, FiveDifferentPinNumbers) {
  // The parentheses keep the macro from splitting the braced list at its commas. The null second
  // argument shows that a caller may decline the error text.
  EXPECT_EQ(parse_pins("0,1,2,3,4", nullptr), (EmulatedPins{0, 1, 2, 3, 4}));
  EXPECT_EQ(parse_pins("14,12,6,10,11", nullptr), (EmulatedPins{14, 12, 6, 10, 11}));
  // In order: too few, too many, a trailing comma, a repeated pin, a letter, a number too large, a
  // negative one, a leading space and an empty field.
  for (const char *bad : {"0,1,2,3", "0,1,2,3,4,5", "0,1,2,3,4,", "0,1,2,3,3", "0,1,x,3,4",
                          "0,1,2,3,128", "-1,1,2,3,4", " 0,1,2,3,4", "0,,2,3,4"}) {
    std::string error;
    EXPECT_FALSE(parse_pins(bad, &error)) << bad;
    EXPECT_NE(error.find("PCD8544_EMU_PINS=\"" + std::string(bad) + "\""), std::string::npos)
        << error;
  }
}

TEST(SheetSetting, PathAndOptionalColumns) {
  EXPECT_EQ(parse_sheet("s.png", nullptr), (SheetSetting{"s.png", 4}));
  EXPECT_EQ(parse_sheet("s.png:6", nullptr), (SheetSetting{"s.png", 6}));
  // What follows the colon is no number, so the colon belongs to the path and the columns stay at
  // 4.
  EXPECT_EQ(parse_sheet("a:b.png", nullptr), (SheetSetting{"a:b.png", 4}));
  for (const char *bad : {"s.png:0", "s.png:", ":3", "s.png:65"}) {
    EXPECT_FALSE(parse_sheet(bad, nullptr)) << bad;
  }
}

// A fake environment for read_settings().
std::map<std::string, std::string> environment;
// Returns null for an unset name, but a pointer to an empty string for one set to nothing. The
// pointer leads into the map's own string, so it must not be used after the environment is
// reassigned.
const char *lookup(const char *name) {
  const auto it = environment.find(name);
  return it == environment.end() ? nullptr : it->second.c_str();
}

TEST(ReadSettings, DefaultsWithoutVariables) {
  environment = {{"PCD8544_EMU_VIEW", ""}};  // set but empty: the default
  const auto s = read_settings(lookup, nullptr);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->view, ViewSetting::kAuto);
  EXPECT_EQ(s->png, "");
  EXPECT_FALSE(s->sheet);
  EXPECT_EQ(s->gif, "");
  EXPECT_EQ(s->scale, 4);
  EXPECT_EQ(s->pins, EmulatedPins{});
  EXPECT_EQ(s->exit_after, 0u);
  EXPECT_TRUE(s->sleep);
}

TEST(ReadSettings, EachVariableAcceptedOrRefusedByName) {
  struct Case {
    const char *name, *value;
    bool valid;
  };
  const Case cases[] = {
      {"PCD8544_EMU_VIEW", "never", true},     {"PCD8544_EMU_VIEW", "always", true},
      {"PCD8544_EMU_VIEW", "yes", false},      {"PCD8544_EMU_SCALE", "16", true},
      {"PCD8544_EMU_SCALE", "0", false},       {"PCD8544_EMU_SCALE", "17", false},
      {"PCD8544_EMU_EXIT_AFTER", "3", true},   {"PCD8544_EMU_EXIT_AFTER", "0", false},
      {"PCD8544_EMU_EXIT_AFTER", "2x", false}, {"PCD8544_EMU_NO_SLEEP", "1", true},
      {"PCD8544_EMU_NO_SLEEP", "0", true},     {"PCD8544_EMU_NO_SLEEP", "yes", false},
      {"PCD8544_EMU_PINS", "0,1,2", false},    {"PCD8544_EMU_SHEET", "s.png:x0", true},
      {"PCD8544_EMU_SHEET", "s.png:0", false}, {"PCD8544_EMU_PNG", "%s%n", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    // Assigning the whole map drops the previous case's variable, so the outcome can come only
    // from this one.
    environment = {{c.name, c.value}};
    std::string error;
    EXPECT_EQ(read_settings(lookup, &error).has_value(), c.valid);
    if (!c.valid) {
      // Searching backwards from position 0 can match only at the very start, so the message has
      // to open with the variable's name.
      EXPECT_EQ(error.rfind(std::string(c.name) + "=", 0), 0u) << error;
    }
  }
}

TEST(ReadSettings, ValuesLandInTheirFields) {
  // The values differ from the defaults, such as scale 2 against 4 and sheet columns 3 against 4,
  // so a variable that was ignored would show up. The descending pins would also reveal a reversed
  // order.
  environment = {{"PCD8544_EMU_VIEW", "never"},     {"PCD8544_EMU_PNG", "f%02d.png"},
                 {"PCD8544_EMU_SHEET", "s.png:3"},  {"PCD8544_EMU_SCALE", "2"},
                 {"PCD8544_EMU_PINS", "9,8,7,6,5"}, {"PCD8544_EMU_EXIT_AFTER", "12"},
                 {"PCD8544_EMU_NO_SLEEP", "1"},     {"PCD8544_EMU_GIF", "run.gif"}};
  const auto s = read_settings(lookup, nullptr);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->view, ViewSetting::kNever);
  EXPECT_EQ(s->png, "f%02d.png");
  EXPECT_EQ(s->sheet, (SheetSetting{"s.png", 3}));
  EXPECT_EQ(s->gif, "run.gif");
  EXPECT_EQ(s->scale, 2);
  EXPECT_EQ(s->pins, (EmulatedPins{9, 8, 7, 6, 5}));
  EXPECT_EQ(s->exit_after, 12u);
  // The variable is a negative: setting it to 1 turns the sleep field off.
  EXPECT_FALSE(s->sleep);
}

}  // namespace
}  // namespace pcd8544::emu
