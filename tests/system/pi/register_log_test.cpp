// The register-log reader on small logs shaped as qemu writes them: the
// kernel requesting two of the five lines, driving them and freeing them,
// with the block's and the board's other writes around; then each thing
// that must not pass for a write the program made.
#include "register_log.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using pcd8544::registers::Decoded;
using pcd8544::registers::Problem;
using pcd8544::tracefs::PinWrite;

// One write as qemu logs it, to the Pi 3's GPIO block unless told.
std::string reg(unsigned offset, unsigned long value, const char *block = "bcm2835_gpio",
                unsigned size = 4) {
  char line[160];
  snprintf(line, sizeof line,
           "memory_region_ops_write cpu 2 mr 0x7f3d9f179850 addr 0x%lx value 0x%lx size %u name "
           "'%s'\n",
           0x3f200000ul + offset, value, size, block);
  return line;
}

Decoded decode(const std::string &text) {
  std::istringstream in(text);
  return pcd8544::registers::decode(in);
}

constexpr unsigned kFsel1 = 0x04, kFsel2 = 0x08, kSet = 0x1c, kClr = 0x28, kPull = 0x94;
constexpr unsigned long kUart = 0x24000;     // lines 14, 15 in alternate function 5
constexpr unsigned long k17Out = 1ul << 21;  // line 17's field in GPFSEL1
constexpr unsigned long k18Out = 1ul << 24;  // line 18's
constexpr unsigned long k22Out = 1ul << 6;   // line 22's field in GPFSEL2

// Lines 17 (pin 0) and 18 (pin 1) requested low, driven, freed; then
// another program takes line 22.
std::string a_run() {
  return "memory_region_ops_write cpu 0 mr 0x1 addr 0x3f201000 value 0x41 size 4 name 'pl011'\n" +
         reg(kFsel1, kUart) + reg(kPull, 2) +                  // the board's own set-up
         reg(kClr, 1ul << 17) + reg(kFsel1, kUart | k17Out) +  // line 17 requested low
         reg(kClr, 1ul << 18) + reg(kFsel1, kUart | k17Out | k18Out) + reg(kSet, 1ul << 17) +
         reg(kSet, 1ul << 18) + reg(kClr, 1ul << 17) +
         reg(kSet, 0) +                                      // an empty write drives nothing
         reg(kFsel1, kUart | k18Out) + reg(kFsel1, kUart) +  // freed: inputs again
         reg(kSet, 1ul << 22) + reg(kFsel2, k22Out);         // gpioset, afterwards
}

TEST(RegisterLog, TheProgramsWritesBetweenRequestAndRelease) {
  const Decoded decoded = decode(a_run());
  EXPECT_EQ(decoded.writes, (std::vector<PinWrite>{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 0}}));
  EXPECT_TRUE(decoded.problems.empty()) << decoded.problems[0].text;
  EXPECT_TRUE(decoded.released);
  EXPECT_EQ(decoded.block_writes, 14u);
}

TEST(RegisterLog, ALineTakenFromAnAlternateFunctionGoesThroughInput) {
  constexpr unsigned long k18Alt0 = 4ul << 24;
  const Decoded decoded = decode(reg(kFsel1, k18Alt0) + reg(kClr, 1ul << 18) + reg(kFsel1, 0) +
                                 reg(kFsel1, k18Out) + reg(kSet, 1ul << 18));
  EXPECT_EQ(decoded.writes, (std::vector<PinWrite>{{1, 0}, {1, 1}}));
  EXPECT_TRUE(decoded.problems.empty());
}

TEST(RegisterLog, ThePi4sBlockReadsTheSame) {
  const Decoded decoded =
      decode(reg(kClr, 1ul << 27, "bcm2838_gpio") + reg(kFsel2, 1ul << 21, "bcm2838_gpio") +
             reg(kSet, 1ul << 27, "bcm2838_gpio"));
  EXPECT_EQ(decoded.writes, (std::vector<PinWrite>{{2, 0}, {2, 1}}));
  EXPECT_TRUE(decoded.problems.empty());
  EXPECT_FALSE(decoded.released);
}

TEST(RegisterLog, WhatMustNotPass) {
  const struct {
    const char *what;
    std::string log;
    Problem::Kind kind;
    int line;
  } cases[] = {
      {"a level set, and the line never made an output", reg(kClr, 1ul << 17), Problem::kNotOutput,
       17},
      {"a level set, then another line made an output",
       reg(kClr, 1ul << 17) + reg(kFsel1, k18Out) + reg(kSet, 1ul << 18), Problem::kNotOutput, 17},
      {"driven after its output mode was taken back",
       reg(kClr, 1ul << 17) + reg(kFsel1, k17Out | k18Out) + reg(kClr, 1ul << 18) +
           reg(kFsel1, k18Out | k17Out) + reg(kFsel1, k18Out) + reg(kSet, 1ul << 17) +
           reg(kSet, 1ul << 18),
       Problem::kNotOutput, 17},
      {"another line driven while the program holds its lines",
       reg(kClr, 1ul << 17) + reg(kFsel1, k17Out) + reg(kSet, 1ul << 4), Problem::kOtherLine, 4},
      {"a write that does not read",
       "memory_region_ops_write cpu 2 mr 0x1 addr 0x3f20001c value size 4 name 'bcm2835_gpio'\n",
       Problem::kMalformed, -1},
      {"a byte-wide write", reg(kSet, 1ul << 17, "bcm2835_gpio", 1), Problem::kMalformed, -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const Decoded decoded = decode(c.log);
    ASSERT_FALSE(decoded.problems.empty());
    EXPECT_EQ(decoded.problems[0].kind, c.kind);
    EXPECT_EQ(decoded.problems[0].line, c.line);
  }
}

}  // namespace
