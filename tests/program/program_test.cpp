// The status program as a whole process: its test build (the same source,
// linked with program_fake.cpp) runs in a scratch directory with a script of
// readings; the test checks the exact standard output, the exit status, the
// order of the calls and what the panel showed.
#include "program_harness.h"

#include <gtest/gtest.h>

#include "PCD8544.h"
#include "PCD8544_probe.h"
#include "picture.h"

namespace pcd8544::test {
namespace {

const std::string kBanner =
    "Raspberry Pi PCD8544 sysinfo display\n"
    "========================================\n";

TEST(Program, FailedGpioSetUpEndsWithStatusOneBeforeTouchingThePanel) {
  const auto run = run_program("setup -1\ncycle 65536 text:48312\\n\n");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, kBanner + "wiringPi-Error\n");
  EXPECT_EQ(run.calls(), (std::vector<std::string>{"wiringPiSetup"}));
  EXPECT_EQ(run.trace_lines_starting("mode").size(), 0u);
}

TEST(Program, AnySetUpResultButMinusOneGoesOn) {
  for (const char *result : {"0", "1", "-2"}) {
    const auto run = run_program(std::string("setup ") + result + "\ncycle 0 text:1000\\n\n");
    EXPECT_EQ(run.exit_status, 0) << result;
    EXPECT_EQ(run.out, kBanner + "temp: 1.00\n") << result;
  }
}

TEST(Program, StartUpThenEachCycleCallsInOrder) {
  const auto run = run_program("cycle 65536 text:48312\\n\ncycle 65536 text:48312\\n\n");
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::vector<std::string> cycle = {
      "LCDclear",
      "sysinfo",
      "open thermal_zone0_temp read-only",
      "read 32 -> 6",
      "close",
      "LCDdrawstring 0 1 Hello Vintrel!",
      "LCDdrawline 0 10 83 10 1",
      "LCDdrawstring 0 21 CPU 65%",
      "LCDdrawstring 0 30 CPUTemp:48.31",
      "LCDdisplay",
      "delay 1000",
  };
  std::vector<std::string> expected = {"wiringPiSetup", "LCDInit 0 1 2 3 4 45", "LCDclear"};
  expected.insert(expected.end(), cycle.begin(), cycle.end());
  expected.insert(expected.end(), cycle.begin(), cycle.end());
  EXPECT_EQ(run.calls(), expected);
  EXPECT_EQ(run.out, kBanner + "temp: 48.31\ntemp: 48.31\n");
  // The five pins become outputs, data pin first.
  EXPECT_EQ(run.trace_lines_starting("mode"),
            (std::vector<std::string>{"mode 1 1", "mode 0 1", "mode 2 1", "mode 4 1", "mode 3 1"}));
}

TEST(Program, EachCycleSendsOneWholeFrameAndAllocatesNothing) {
  const auto run =
      run_program("cycle 0 text:40000\\n\ncycle 0 text:41000\\n\ncycle 0 text:42000\\n\n");
  ASSERT_EQ(run.exit_status, 0) << run.err;
  // LCDInit's 139 pin writes come in the first cycle's count.
  EXPECT_EQ(run.trace_values("writes"), (std::vector<long>{139 + 13959, 13959, 13959}));
  EXPECT_EQ(run.trace_values("faults"), (std::vector<long>{0, 0, 0}));
  if (!sanitized_build()) {
    EXPECT_EQ(run.trace_values("allocations"), (std::vector<long>{0, 0, 0}));
  }
}

// Failing readings: which lines are printed, and which reading the cycle
// goes on with.
TEST(Program, FailedReadingsAreReportedAndThePreviousOneIsUsed) {
  struct Case {
    const char *name;
    const char *second_cycle;
    const char *second_output;
    const char *second_screen;  // the CPU and temperature lines drawn
  };
  const Case cases[] = {
      {"sysinfo fails", "cycle fail text:50000\\n", "sysinfo-Error\ntemp: 50.00\n",
       "CPU 131% CPUTemp:50.00"},
      {"thermal file missing", "cycle 262144 missing",
       "failed to open thermal_zone0/temp\nfailed to read temp\ntemp: 40.00\n",
       "CPU 262% CPUTemp:40.00"},
      {"read fails", "cycle 262144 unreadable", "failed to read temp\ntemp: 40.00\n",
       "CPU 262% CPUTemp:40.00"},
      {"read delivers nothing", "cycle 262144 text:", "temp: 40.00\n", "CPU 262% CPUTemp:40.00"},
      {"everything fails", "cycle fail missing",
       "sysinfo-Error\nfailed to open thermal_zone0/temp\nfailed to read temp\ntemp: 40.00\n",
       "CPU 131% CPUTemp:40.00"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto run =
        run_program(std::string("cycle 131072 text:40000\\n\n") + c.second_cycle + "\n");
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, kBanner + "temp: 40.00\n" + c.second_output);
    const auto cpu = run.trace_lines_starting("call LCDdrawstring 0 21 ");
    const auto temp = run.trace_lines_starting("call LCDdrawstring 0 30 ");
    ASSERT_EQ(cpu.size(), 2u);
    ASSERT_EQ(temp.size(), 2u);
    EXPECT_EQ(cpu[1].substr(24) + " " + temp[1].substr(24), c.second_screen);
  }
}

// A stop signal in the middle of the run: the cycle under way is finished,
// then the panel is left blank and powered down, and the signal ends the
// program (the fake sees the panel when the program raises it again). The
// console lines are the program's usual ones, nothing more.
TEST(Program, AStopSignalLeavesThePanelBlankAndPoweredDown) {
  const std::pair<const char *, int> signals[] = {{"TERM", 15}, {"INT", 2}, {"HUP", 1}};
  for (const auto &[name, number] : signals) {
    SCOPED_TRACE(name);
    const auto run = run_program(std::string("cycle 65536 text:48312\\n\nsignal ") + name +
                                 "\ncycle 65536 text:48312\\n\n");
    EXPECT_EQ(run.exit_status, 128 + number) << run.err;
    EXPECT_EQ(run.out, kBanner + "temp: 48.31\n");
    EXPECT_EQ(run.trace_lines_starting("stopped by signal"),
              (std::vector<std::string>{"stopped by signal " + std::to_string(number)}));
    EXPECT_EQ(run.trace_values("power-down"), std::vector<long>{1});
    EXPECT_EQ(run.trace_values("faults").back(), 0);
    // The glass after the last cycle's picture: blank.
    std::string last;
    for (const auto &line : run.trace) {
      if (line.rfind("end of cycle", 0) == 0) last.clear();
      if (line.rfind("| ", 0) == 0) last += line.substr(2) + "\n";
    }
    std::string blank;
    for (int y = 0; y < 48; y++) blank += std::string(84, '.') + "\n";
    EXPECT_EQ(last, blank);
  }
}

TEST(Program, AFailedFirstReadingShowsZero) {
  const auto run = run_program("cycle fail missing\n");
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, kBanner +
                         "sysinfo-Error\nfailed to open thermal_zone0/temp\n"
                         "failed to read temp\ntemp: 0.00\n");
  EXPECT_EQ(run.trace_lines_starting("call LCDdrawstring 0 21"),
            (std::vector<std::string>{"call LCDdrawstring 0 21 CPU 0%"}));
}

TEST(Program, TemperatureTextConversionAndRounding) {
  struct Case {
    const char *thermal;  // escaped file content
    const char *line;
  };
  const Case cases[] = {
      {"312\\n", "temp: 0.31"},
      {"-250\\n", "temp: -0.25"},
      {"125\\n", "temp: 0.12"},
      {"375\\n", "temp: 0.38"},
      {"-4\\n", "temp: -0.00"},
      {"abc\\n", "temp: 0.00"},
      {" \\t+48312x", "temp: 48.31"},
      {"100000\\n", "temp: 100.00"},
      // Past the 32-bit range the number is held at its limit.
      {"99999999999\\n", "temp: 2147483.65"},
      {"-99999999999\\n", "temp: -2147483.65"},
  };
  std::string script, expected = kBanner;
  for (const auto &c : cases) {
    script += std::string("cycle 0 text:") + c.thermal + "\n";
    expected += std::string(c.line) + "\n";
  }
  const auto run = run_program(script);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, expected);
}

TEST(Program, TheConversionSeesOnlyTheLastReadsBytes) {
  // 28 blanks and 123456: only the first 32 bytes are read, "...1234".
  const std::string long_text = std::string(28, ' ') + "123456\\n";
  // After 312 and a newline, a shorter 99 must not pick up the old "2\n".
  const auto run =
      run_program("cycle 0 text:" + long_text + "\ncycle 0 text:312\\n\ncycle 0 text:99\n");
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, kBanner + "temp: 1.23\ntemp: 0.31\ntemp: 0.10\n");
  EXPECT_EQ(
      run.trace_lines_starting("call read"),
      (std::vector<std::string>{"call read 32 -> 32", "call read 32 -> 4", "call read 32 -> 2"}));
}

// A named pipe in the thermal file's place, with nobody writing to it: the
// cycle must not wait for a writer, neither in the open nor in the read. The
// read finds nothing, so the previous reading stays.
TEST(Program, AFifoInPlaceOfTheThermalFileDoesNotHoldUpTheCycle) {
  const auto run =
      run_program("cycle 0 text:40000\\n\ncycle 0 fifo\ncycle 0 text:41000\\n\n", 20000);
  ASSERT_FALSE(run.timed_out) << "the program waited on the FIFO";
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, kBanner + "temp: 40.00\ntemp: 40.00\ntemp: 41.00\n");
  EXPECT_EQ(
      run.trace_lines_starting("call read"),
      (std::vector<std::string>{"call read 32 -> 6", "call read 32 -> 0", "call read 32 -> 6"}));
}

TEST(Program, LoadFigureIsTheRawValueOverAThousand) {
  struct Case {
    const char *raw;
    const char *line;
  };
  const Case cases[] = {
      {"65536", "CPU 65%"},
      {"0", "CPU 0%"},
      {"999", "CPU 0%"},
      {"1000", "CPU 1%"},
      // The largest 32-bit figure gives seven digits; the percent sign is cut.
      {"4294967295", "CPU 4294967"},
  };
  std::string script;
  for (const auto &c : cases) script += std::string("cycle ") + c.raw + " text:0\n";
  const auto run = run_program(script);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  std::vector<std::string> expected;
  for (const auto &c : cases) expected.push_back(std::string("call LCDdrawstring 0 21 ") + c.line);
  EXPECT_EQ(run.trace_lines_starting("call LCDdrawstring 0 21"), expected);
}

// The whole panel for a known reading: a load of 1.00 and 48.312 degrees.
TEST(StatusScreen, KnownReadingAsAPicture) {
  const auto run = run_program("cycle 65536 text:48312\\n\n");
  ASSERT_EQ(run.exit_status, 0) << run.err;
  ASSERT_EQ(run.panels().size(), 1u);
  EXPECT_EQ(
      run.panels()[0],
      picture(
          {"....................................................................................",
           "#...#........##....##...............#...#...#............................##.....#...",
           "#...#.........#.....#...............#...#..............#..................#.....#...",
           "#...#..###....#.....#....###........#...#..##...#.##..####..#.##...###....#.....#...",
           "#####.#...#...#.....#...#...#.......#...#...#...##..#..#....##..#.#...#...#.....#...",
           "#...#.#####...#.....#...#...#.......#...#...#...#...#..#....#.....#####...#.....#...",
           "#...#.#.......#.....#...#...#........#.#....#...#...#..#..#.#.....#.......#.........",
           "#...#..###...###...###...###..........#....###..#...#...##..#......###...###....#...",
           "....................................................................................",
           "....................................................................................",
           "####################################################################################",
           "....................................................................................",
           "....................................................................................",
           "....................................................................................",
           "....................................................................................",
           "....................................................................................",
           "....................................................................................",
           "....................................................................................",
           "....................................................................................",
           "....................................................................................",
           "....................................................................................",
           ".###..####..#...#.........##..#####.##..............................................",
           "#...#.#...#.#...#........#....#.....##..#...........................................",
           "#.....#...#.#...#.......#.....####.....#............................................",
           "#.....####..#...#.......####......#...#.............................................",
           "#.....#.....#...#.......#...#.....#..#..............................................",
           "#...#.#.....#...#.......#...#.#...#.#..##...........................................",
           ".###..#......###.........###...###.....##...........................................",
           "....................................................................................",
           "....................................................................................",
           ".###..####..#...#.#####............................#...###.........###....#.........",
           "#...#.#...#.#...#...#......................##.....##..#...#.......#...#..##.........",
           "#.....#...#.#...#...#....###..##.#..####...##....#.#..#...#...........#...#.........",
           "#.....####..#...#...#...#...#.#.#.#.#...#.......#..#...###..........##....#.........",
           "#.....#.....#...#...#...#####.#.#.#.#...#..##...#####.#...#...........#...#.........",
           "#...#.#.....#...#...#...#.....#.#.#.####...##......#..#...#..##...#...#...#.........",
           ".###..#......###....#....###..#.#.#.#..............#...###...##....###...###........",
           "....................................#...............................................",
           "....................................................................................",
           "....................................................................................",
           "....................................................................................",
           "....................................................................................",
           "....................................................................................",
           "....................................................................................",
           "....................................................................................",
           "....................................................................................",
           "....................................................................................",
           // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one row, split to fit
           "..................................................................................."
           "."}));
}

// The screen the program must show for given lines, drawn here with the
// driver itself: greeting, rule, CPU line, temperature line.
std::string expected_screen(const char *cpu, const char *temp) {
  pcd8544_probe_reset();
  pcd8544_probe_set_text_state({0, 0, 1, 1});
  LCDdrawstring(0, 1, "Hello Vintrel!");
  LCDdrawline(0, 10, 83, 10, 1);
  LCDdrawstring(0, 21, cpu);
  LCDdrawstring(0, 30, temp);
  return buffer_picture();
}

// Layout at the limits of the two line buffers: 11 and 15 characters.
TEST(StatusScreen, LinesAreCutToTheirBuffers) {
  struct Case {
    const char *raw_load, *thermal;
    const char *cpu, *temp;
  };
  const Case cases[] = {
      {"65536", "48312\\n", "CPU 65%", "CPUTemp:48.31"},
      {"0", "0\\n", "CPU 0%", "CPUTemp:0.00"},
      // Seven digits would make 12 characters: the percent sign is cut.
      {"4294967295", "48312\\n", "CPU 4294967", "CPUTemp:48.31"},
      // Exactly one full text line.
      {"65536", "100000\\n", "CPU 65%", "CPUTemp:100.00"},
      // 15 characters: the last one wraps to rows 38-45.
      {"65536", "-100500\\n", "CPU 65%", "CPUTemp:-100.50"},
      // Seven digits before the point: cut to 15, the CPU line intact.
      {"65536", "1234567890\\n", "CPU 65%", "CPUTemp:1234567"},
  };
  std::string script;
  for (const auto &c : cases)
    script += std::string("cycle ") + c.raw_load + " text:" + c.thermal + "\n";
  const auto run = run_program(script);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const auto panels = run.panels();
  ASSERT_EQ(panels.size(), std::size(cases));
  for (size_t i = 0; i < panels.size(); i++) {
    SCOPED_TRACE(testing::Message() << cases[i].cpu << " / " << cases[i].temp);
    EXPECT_EQ(panels[i], expected_screen(cases[i].cpu, cases[i].temp));
  }
  // The 15th character of -100.50 is a 0 in columns 0-5 of rows 38-45.
  pcd8544_probe_reset();
  pcd8544_probe_set_text_state({0, 0, 1, 1});
  LCDdrawchar(0, 38, '0');
  const std::string zero_cell = buffer_picture(0, 38, 84, 10);
  std::string panel_rows;
  for (int row = 38; row < 48; row++) panel_rows += panels[4].substr(size_t(row) * 85, 85);
  EXPECT_EQ(panel_rows, zero_cell);
}

}  // namespace
}  // namespace pcd8544::test
