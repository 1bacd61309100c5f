// The status program on the emulated backend, run for hundreds of refresh
// cycles without sleeping: once warmed up, a cycle makes no heap allocation
// and memory stays flat, with the view off, plain, or live on a terminal
// (pinned or redrawn, half blocks or Braille), and with PNG, sheet and GIF
// captures on or off. The counts come from allocation_counter.cpp, linked
// into the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_command.h"
#include "temp_folder.h"

#ifndef PROGRAM_ON_EMULATED_PANEL
#error "the build names the status program linked with the emulated backend"
#endif

namespace {
namespace fs = std::filesystem;

enum class Terminal {
  kNone,    // standard output and error captured
  kPinned,  // both on one terminal
  kRedraw,  // standard error on a terminal, standard output captured
};

struct Report {
  long cycles = -1, allocations = -1, rss_warm_kb = -1, rss_end_kb = -1;
  long long bytes = -1;
  int status = -1;
  std::string terminal;  // what the terminal received
};

class EmulatedCycle : public testing::Test {
 protected:
  Report run(std::vector<std::string> settings, Terminal terminal, int cols = 80, int rows = 24) {
    const std::string report_path = (dir_ / "report").string();
    settings.push_back("PCD8544_EMU_NO_SLEEP=1");
    settings.push_back("PCD8544_TEST_WARM_UP=10");
    settings.push_back("PCD8544_TEST_REPORT=" + report_path);
    settings.push_back("TERM=xterm");
    pcd8544::test::Command command(PROGRAM_ON_EMULATED_PANEL);
    command.env = std::move(settings);
    command.dir = dir_;
    if (terminal != Terminal::kNone) {
      command.terminal =
          pcd8544::test::Terminal{static_cast<unsigned short>(cols),
                                  static_cast<unsigned short>(rows), terminal == Terminal::kPinned};
    }
    const pcd8544::test::Ended ended = pcd8544::test::run_command(command);

    Report r;
    r.status = ended.exit_status;
    r.terminal = ended.terminal;
    std::ifstream in(report_path);
    std::string word;
    while (in >> word) {
      if (word == "cycles") in >> r.cycles;
      if (word == "allocations") in >> r.allocations;
      if (word == "bytes") in >> r.bytes;
      if (word == "rss_warm_kb") in >> r.rss_warm_kb;
      if (word == "rss_end_kb") in >> r.rss_end_kb;
    }
    return r;
  }

  // Counts taken, none made, and (without a sheet, which fills as it goes)
  // no growth worth a mention.
  static void expect_flat(const Report &r, long cycles, bool sheet) {
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.cycles, cycles);
    if (r.allocations < 0) {
      GTEST_SKIP() << "allocations are not counted under the sanitizers";
    }
    EXPECT_EQ(r.allocations, 0) << r.bytes << " bytes in " << r.cycles << " cycles";
    if (!sheet) {
      EXPECT_LT(r.rss_end_kb - r.rss_warm_kb, 256) << r.rss_warm_kb;
    }
  }

  pcd8544::test::TempFolder folder_;
  const fs::path dir_ = folder_.path();
};

TEST_F(EmulatedCycle, ViewOffNoCaptures) {
  const Report r = run({"PCD8544_EMU_VIEW=never", "PCD8544_EMU_EXIT_AFTER=1010"}, Terminal::kNone);
  ASSERT_NO_FATAL_FAILURE(expect_flat(r, 1000, false));
}

TEST_F(EmulatedCycle, PlainViewAndNumberedPngs) {
  const Report r = run(
      {"PCD8544_EMU_VIEW=always", "PCD8544_EMU_EXIT_AFTER=310", "PCD8544_EMU_PNG=frame%04d.png"},
      Terminal::kNone);
  ASSERT_NO_FATAL_FAILURE(expect_flat(r, 300, false));
  EXPECT_TRUE(fs::exists(dir_ / "frame0310.png"));
}

TEST_F(EmulatedCycle, PinnedBrailleViewWithSheetAndGif) {
  const Report r = run({"PCD8544_EMU_EXIT_AFTER=310", "PCD8544_EMU_SHEET=sheet.png:8",
                        "PCD8544_EMU_GIF=run.gif", "PCD8544_EMU_SCALE=2"},
                       Terminal::kPinned, 80, 24);
  ASSERT_NO_FATAL_FAILURE(expect_flat(r, 300, true));
  EXPECT_NE(r.terminal.find("\u2800"), std::string::npos) << "no Braille cell drawn";
  EXPECT_TRUE(fs::exists(dir_ / "sheet.png"));
  EXPECT_TRUE(fs::exists(dir_ / "run.gif"));
}

TEST_F(EmulatedCycle, RedrawnHalfBlockViewWithPng) {
  const Report r =
      run({"PCD8544_EMU_EXIT_AFTER=310", "PCD8544_EMU_PNG=glass.png"}, Terminal::kRedraw, 120, 50);
  ASSERT_NO_FATAL_FAILURE(expect_flat(r, 300, false));
  EXPECT_NE(r.terminal.find("\u2580"), std::string::npos) << "no half block drawn";
  EXPECT_TRUE(fs::exists(dir_ / "glass.png"));
}

}  // namespace
