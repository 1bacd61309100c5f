// The emulated backend as a program meets it: a small program linked with it
// runs as a process with PCD8544_EMU_* settings, and its standard output,
// standard error, exit status and PNGs are checked. No run sleeps: every one
// sets PCD8544_EMU_NO_SLEEP.
#include <gtest/gtest.h>

#include <filesystem>

#include "pcd8544_emulator.h"
#include "png_file.h"
#include "run_command.h"
#include "temp_folder.h"

#ifndef EMULATED_BACKEND_PROGRAM
#error "the build names the program linked with the emulated backend"
#endif

namespace pcd8544::emu {
namespace {
namespace fs = std::filesystem;

struct Outcome {
  int status = -1;  // exit status, or -1 if the program did not exit
  std::string out, err;
  test::TempFolder folder;  // where it ran, removed with the outcome
  fs::path dir = folder.path();
};

// Runs the program in a fresh directory with only the given settings (and
// no sleep), standard output and error captured.
Outcome run(std::vector<std::string> settings, std::vector<std::string> args = {}) {
  Outcome r;
  settings.push_back("PCD8544_EMU_NO_SLEEP=1");
  test::Command command(EMULATED_BACKEND_PROGRAM, std::move(args));
  command.env = std::move(settings);
  command.dir = r.dir;
  const test::Ended ended = test::run_command(command);
  r.status = ended.exit_status;
  r.out = ended.out;
  r.err = ended.err;
  return r;
}

// Frame n of the program shows column n - 1 dark; at scale 1 that is the
// PNG's column too.
void expect_frame(const fs::path &png, int frame) {
  SCOPED_TRACE(png.string());
  const auto image = test::read_png(png);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, kWidth);
  EXPECT_LT(image->brightness(frame - 1, 20), image->brightness(frame, 20) / 2);
}

TEST(EmulatedBackend, TakesPicturesAndExitsAfterTheFramesAsked) {
  const Outcome r =
      run({"PCD8544_EMU_EXIT_AFTER=3", "PCD8544_EMU_VIEW=never", "PCD8544_EMU_PNG=f%02d.png",
           "PCD8544_EMU_SHEET=sheet.png:2", "PCD8544_EMU_SCALE=1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "start\nframe 1\nframe 2\nframe 3\n");  // the program's lines, no more
  EXPECT_EQ(r.err, "");
  for (int frame = 1; frame <= 3; frame++) {
    ASSERT_NO_FATAL_FAILURE(expect_frame(r.dir / ("f0" + std::to_string(frame) + ".png"), frame));
  }
  EXPECT_FALSE(fs::exists(r.dir / "f04.png"));
  const auto sheet = test::read_png(r.dir / "sheet.png");
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->width, 2 + 2 * (kWidth + 2));
  EXPECT_EQ(sheet->height, 2 + 2 * (kHeight + 2));
}

// The same frames over the SPI link, whole or partial: the model is fed
// from wiringPiSPIDataRW with D/C as the GPIO pin left it.
TEST(EmulatedBackend, TakesTheSameFramesOverSpi) {
  const std::vector<std::string> ways[] = {{"spi"}, {"spi", "partial"}, {"partial"}};
  for (const auto &args : ways) {
    SCOPED_TRACE(args.size() == 1 ? args[0] : args[0] + " " + args[1]);
    const Outcome r = run({"PCD8544_EMU_EXIT_AFTER=3", "PCD8544_EMU_VIEW=always",
                           "PCD8544_EMU_PNG=f%02d.png", "PCD8544_EMU_SCALE=1"},
                          args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "start\nframe 1\nframe 2\nframe 3\n");
    EXPECT_NE(r.err.find(" normal  Vop 45  frame 3  faults 0\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("pcd8544-emu:"), std::string::npos) << r.err;
    for (int frame = 1; frame <= 3; frame++) {
      ASSERT_NO_FATAL_FAILURE(expect_frame(r.dir / ("f0" + std::to_string(frame) + ".png"), frame));
    }
  }
}

TEST(EmulatedBackend, ViewGoesToStandardErrorOncePerFrame) {
  const Outcome r = run({"PCD8544_EMU_EXIT_AFTER=2", "PCD8544_EMU_VIEW=always"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "start\nframe 1\nframe 2\n");
  // Standard error is no terminal here: one plain picture per frame, no
  // cursor movement.
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
  EXPECT_NE(r.err.find("\u2514"), r.err.rfind("\u2514"));  // two frames drawn
  EXPECT_NE(r.err.find(" normal  Vop 45  frame 1  faults 0\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" normal  Vop 45  frame 2  faults 0\n"), std::string::npos) << r.err;
}

TEST(EmulatedBackend, FollowsTheWiringItIsGiven) {
  struct Case {
    const char *pins;
    std::vector<std::string> args;
    bool lit;
  };
  const Case cases[] = {
      {"PCD8544_EMU_PINS=5,6,7,8,9", {"5", "6", "7", "8", "9"}, true},
      {"PCD8544_EMU_PINS=5,6,7,8,9", {}, false},  // the program drives pins 0-4
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args.empty() ? "miswired" : "wired");
    const Outcome r = run({"PCD8544_EMU_EXIT_AFTER=1", "PCD8544_EMU_VIEW=always", c.pins}, c.args);
    EXPECT_EQ(r.status, 0);
    const char *status = c.lit ? " normal  Vop 45  frame 1" : " power-down  Vop 0  frame 1";
    EXPECT_NE(r.err.find(status), std::string::npos) << r.err;
  }
}

TEST(EmulatedBackend, InvalidSettingFailsSetupWithOneLine) {
  const Outcome r = run({"PCD8544_EMU_PINS=0,1,2"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "start\nsetup failed\n");
  EXPECT_EQ(r.err.rfind("pcd8544-emu: PCD8544_EMU_PINS=\"0,1,2\" is not valid", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

TEST(EmulatedBackend, ReportsTheFirstFaultsThenCounts) {
  const Outcome r = run({"PCD8544_EMU_EXIT_AFTER=7", "PCD8544_EMU_VIEW=never"}, {"reserved"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "start\nframe 1\nframe 2\nframe 3\nframe 4\nframe 5\nframe 6\nframe 7\n");
  // One reserved command per frame: 5 init bytes, then 518 bytes a frame.
  std::string expected;
  for (int frame = 0; frame < 5; frame++) {
    expected += "pcd8544-emu: protocol fault: byte " + std::to_string(5 + 518 * frame) +
                ": reserved instruction (0x10)\n";
  }
  expected += "pcd8544-emu: further faults are only counted\n";
  expected += "pcd8544-emu: 7 protocol faults in all\n";
  EXPECT_EQ(r.err, expected);
}

}  // namespace
}  // namespace pcd8544::emu
