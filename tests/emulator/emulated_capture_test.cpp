// The emulated panel's captures on disk: every picture is written beside
// its target and renamed into place, a FIFO in the way holds nothing up,
// the sheet is encoded only when it changed (and at the end), and the GIF
// holds each picture for the time delay() asked while it showed, even when
// a signal ends the program.
#include <fcntl.h>
#include <gif_lib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "emulated_panel.h"
#include "pcd8544_emu.h"
#include "png_file.h"
#include "run_command.h"
#include "temp_folder.h"

#if !defined(EMULATED_BACKEND_PROGRAM) || !defined(STATUS_PROGRAM_EMULATED)
#error "the build names the programs linked with the emulated backend"
#endif

namespace pcd8544::emu {
namespace {
namespace fs = std::filesystem;

class Captures : public testing::Test {
 protected:
  std::string path(const char *name) const { return (dir_ / name).string(); }

  // Settings for a panel in the test's own process: no view, no sleep.
  static EmulatedSettings quiet() {
    EmulatedSettings s;
    s.view = ViewSetting::kNever;
    s.sleep = false;
    s.scale = 1;
    return s;
  }

  static void send(Controller &c, bool data, uint8_t value) {
    c.set_line(Line::kDc, data);
    for (int bit = 7; bit >= 0; bit--) {
      c.set_line(Line::kSdin, (value >> bit) & 1);
      c.set_line(Line::kSclk, true);
      c.set_line(Line::kSclk, false);
    }
  }

  // Drives the controller as the driver would: reset, set up, then a frame
  // with only column `column` dark.
  static void show_column(Controller &c, int column) {
    c.set_line(Line::kSclk, false);
    c.set_line(Line::kRes, false);
    c.set_line(Line::kRes, true);
    c.set_line(Line::kSce, false);
    for (uint8_t cmd : {0x21, 0x14, 0xAD, 0x20, 0x0C, 0x80, 0x40}) send(c, false, cmd);
    for (int i = 0; i < kWidth * kBanks; i++) send(c, true, i % kWidth == column ? 0xFF : 0x00);
    c.set_line(Line::kSce, true);
  }

  // The test program in the folder with only these settings, and a limit
  // on how long it may take: a frozen program is killed (status -1).
  test::Command program(std::vector<std::string> settings) const {
    test::Command command(EMULATED_BACKEND_PROGRAM);
    command.env = std::move(settings);
    command.dir = dir_;
    command.limit = std::chrono::seconds(20);
    return command;
  }

  // Runs it without sleep or view.
  struct Run {
    int status = -1;
    std::string err;
  };
  struct How {
    long file_limit = 0;     // RLIMIT_FSIZE in bytes (SIGXFSZ ignored), 0 none
    bool close_std = false;  // standard output and error closed
  };
  Run run(std::vector<std::string> settings) { return run(std::move(settings), How()); }
  Run run(std::vector<std::string> settings, How how) {
    settings.push_back("PCD8544_EMU_NO_SLEEP=1");
    settings.push_back("PCD8544_EMU_VIEW=never");
    test::Command command = program(std::move(settings));
    if (how.close_std) command.closed = {1, 2};
    if (how.file_limit) {
      const rlim_t bytes = static_cast<rlim_t>(how.file_limit);
      command.before_exec = [bytes] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(98);
      };
    }
    const test::Ended ended = test::run_command(command);
    return {ended.exit_status, ended.err};
  }

  static ino_t inode(const std::string &file) {
    struct stat st {};
    return stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
  }

  bool only_files(std::initializer_list<const char *> names) const {
    std::set<std::string> want(names.begin(), names.end()), have;
    for (const auto &e : fs::directory_iterator(dir_)) have.insert(e.path().filename().string());
    return want == have;
  }

  test::TempFolder folder_;
  const fs::path dir_ = folder_.path();
};

struct Gif {
  int width = 0, height = 0;
  std::vector<int> delays_cs;
  std::vector<std::vector<uint8_t>> frames;
};

std::optional<Gif> read_gif(const std::string &file) {
  int error = 0;
  GifFileType *gif = DGifOpenFileName(file.c_str(), &error);
  if (!gif) return std::nullopt;
  std::optional<Gif> out;
  if (DGifSlurp(gif) == GIF_OK) {
    out.emplace();
    out->width = gif->SWidth;
    out->height = gif->SHeight;
    for (int i = 0; i < gif->ImageCount; i++) {
      GraphicsControlBlock gcb{};
      DGifSavedExtensionToGCB(gif, i, &gcb);
      out->delays_cs.push_back(gcb.DelayTime);
      const auto &image = gif->SavedImages[i];
      out->frames.emplace_back(image.RasterBits,
                               image.RasterBits + image.ImageDesc.Width * image.ImageDesc.Height);
    }
  }
  DGifCloseFile(gif, &error);
  return out;
}

// PCD8544_EMU_EXIT_AFTER: the frame that completes the run says so (delay()
// then ends the program; a binding ends it its own way), and a frame asked
// for after it, as a language runtime's clean-up may, is not ended.
TEST_F(Captures, TheFrameThatCompletesTheRunSaysSoAndLaterFramesAreNotEnded) {
  EmulatedSettings s = quiet();
  s.png = path("f%d.png");
  s.exit_after = 2;
  EmulatedPanel panel(s);
  EXPECT_FALSE(panel.end_frame());
  EXPECT_TRUE(panel.end_frame());
  EXPECT_FALSE(panel.end_frame());
  EXPECT_EQ(panel.frames(), 2u);
  EXPECT_TRUE(only_files({"f1.png", "f2.png"}));
}

TEST_F(Captures, PngReplacesTheOldFileWholeAndLeavesNothingBeside) {
  EmulatedSettings s = quiet();
  s.png = path("glass.png");
  EmulatedPanel panel(s);
  show_column(panel.controller(), 3);
  panel.end_frame();
  const ino_t first = inode(s.png);
  // A reader holding the first picture keeps it whole while the next one
  // is written: the new file takes the name by rename.
  const int reader = open(s.png.c_str(), O_RDONLY);
  show_column(panel.controller(), 9);
  panel.end_frame();
  close(reader);
  EXPECT_NE(inode(s.png), first);
  EXPECT_TRUE(only_files({"glass.png"}));
  auto now = test::read_png(s.png);
  ASSERT_TRUE(now);
  EXPECT_LT(now->brightness(9, 0), now->brightness(3, 0));
}

TEST_F(Captures, AFailedWriteLeavesTheLastPictureInPlace) {
  EmulatedSettings s = quiet();
  s.png = path("glass.png");
  EmulatedPanel panel(s);
  show_column(panel.controller(), 3);
  panel.end_frame();
  // The temporary file cannot be made: the picture in place stays as it was.
  fs::create_directory(s.png + ".tmp");
  show_column(panel.controller(), 9);
  testing::internal::CaptureStderr();
  panel.end_frame();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(
      err.find("cannot write PNG '" + s.png + "' (PCD8544_EMU_PNG): Is a directory; no more PNGs"),
      std::string::npos)
      << err;
  auto kept = test::read_png(s.png);
  ASSERT_TRUE(kept);
  EXPECT_LT(kept->brightness(3, 0), kept->brightness(9, 0));
}

TEST_F(Captures, AFifoInTheWayHoldsNothingUp) {
  // At the temporary name: refused at once, with the reason.
  ASSERT_EQ(mkfifo(path("held.png.tmp").c_str(), 0644), 0);
  Run r =
      run({"PCD8544_EMU_EXIT_AFTER=2", "PCD8544_EMU_PNG=held.png", "PCD8544_EMU_SHEET=held.png"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("cannot write PNG 'held.png' (PCD8544_EMU_PNG): No such device or address; "
                       "no more PNGs"),
            std::string::npos)
      << r.err;
}

// A capture creates or replaces only a regular file. Anything else at its
// name is left as it is, with one line naming the setting; a symbolic link
// is followed, and the file it names is replaced, not the link.
TEST_F(Captures, OnlyARegularFileIsReplaced) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
  fs::create_directory(dir_ / "folder");
  fs::create_symlink("/dev/null", dir_ / "device");
  struct Case {
    const char *setting, *node, *said;
  };
  const Case refused[] = {
      {"PCD8544_EMU_PNG", "fifo",
       "cannot write PNG 'fifo' (PCD8544_EMU_PNG): a FIFO, not a regular "
       "file; no more PNGs"},
      {"PCD8544_EMU_PNG", "folder",
       "cannot write PNG 'folder' (PCD8544_EMU_PNG): a directory, not a "
       "regular file; no more PNGs"},
      {"PCD8544_EMU_SHEET", "device",
       "cannot write PNG 'device' (PCD8544_EMU_SHEET): a character "
       "device, not a regular file; no more sheets"},
      {"PCD8544_EMU_GIF", "device",
       "cannot write GIF 'device' (PCD8544_EMU_GIF): a character "
       "device, not a regular file; no GIF"},
  };
  for (const Case &c : refused) {
    SCOPED_TRACE(std::string(c.setting) + "=" + c.node);
    const Run r = run({"PCD8544_EMU_EXIT_AFTER=2", std::string(c.setting) + "=" + c.node});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "pcd8544-emu: " + std::string(c.said) + "\n");
  }
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "device"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  // Links, one of them relative to its own folder and to a file not there
  // yet: the files they name get the pictures.
  std::ofstream(dir_ / "old.png") << "not yet a picture";
  fs::create_symlink("old.png", dir_ / "glass.png");
  fs::create_directory(dir_ / "sub");
  fs::create_symlink("new.gif", dir_ / "sub" / "run.gif");
  fs::create_symlink("sub/run.gif", dir_ / "run.gif");
  const Run r =
      run({"PCD8544_EMU_EXIT_AFTER=2", "PCD8544_EMU_PNG=glass.png", "PCD8544_EMU_GIF=run.gif"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fs::is_symlink(dir_ / "glass.png"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "run.gif"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "sub" / "run.gif"));
  EXPECT_TRUE(test::read_png(path("old.png")));
  EXPECT_TRUE(read_gif(path("sub/new.gif")));
  EXPECT_FALSE(fs::exists(dir_ / "old.png.tmp"));
  EXPECT_FALSE(fs::exists(dir_ / "sub" / "new.gif.tmp"));
}

// A file that cannot grow (here the file size limit; on a full disk the
// same with ENOSPC) is said with its real cause. The sheet written before
// stays whole at its name, and the GIF ends after its last whole frame.
TEST_F(Captures, AWriteThatRunsOutOfRoomSaysWhyAndLosesNothingWhole) {
  const Run r = run({"PCD8544_EMU_EXIT_AFTER=60", "PCD8544_EMU_SHEET=sheet.png",
                     "PCD8544_EMU_GIF=run.gif", "PCD8544_EMU_SCALE=1"},
                    How{.file_limit = 2500});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("cannot write PNG 'sheet.png' (PCD8544_EMU_SHEET): File too large; no more "
                       "sheets"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("cannot write GIF 'run.gif' (PCD8544_EMU_GIF): File too large; no more GIF "
                       "frames"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("Success"), std::string::npos) << r.err;
  auto sheet = test::read_png(path("sheet.png"));
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->width, 2 + kWidth + 2);  // the first sheet: one frame
  auto gif = read_gif(path("run.gif"));
  ASSERT_TRUE(gif);
  EXPECT_GE(gif->frames.size(), 1u);
  EXPECT_LT(gif->frames.size(), 60u);
  EXPECT_TRUE(only_files({"sheet.png", "run.gif"}));
}

TEST_F(Captures, SheetIsEncodedOnlyWhenItChangedAndAtTheEnd) {
  EmulatedSettings s = quiet();
  s.sheet = SheetSetting{path("sheet.png"), 16};
  {
    EmulatedPanel panel(s);
    // Frames coming fast: the first is written at once, the others wait
    // (at most a second), then the full sheet is written once and no more.
    for (int frame = 1; frame <= 10; frame++) {
      show_column(panel.controller(), frame);
      panel.end_frame();
    }
    EXPECT_EQ(panel.sheet_writes(), 1u);
    for (size_t frame = 11; frame <= EmulatedPanel::kSheetFrames; frame++) panel.end_frame();
    const uint64_t writes = panel.sheet_writes();
    const ino_t full = inode(s.sheet->path);
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 50; frame++) panel.end_frame();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(panel.sheet_writes(), writes);
    EXPECT_EQ(inode(s.sheet->path), full);
    panel.finish();
    EXPECT_EQ(panel.sheet_writes(), writes);  // nothing new to write at the end
  }
  auto sheet = test::read_png(s.sheet->path);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->height, 2 + 16 * (kHeight + 2));

  // A short run: what came after the first write is written at the end.
  s.sheet = SheetSetting{path("short.png"), 4};
  {
    EmulatedPanel panel(s);
    for (int frame = 1; frame <= 3; frame++) {
      show_column(panel.controller(), frame);
      panel.end_frame();
    }
    EXPECT_EQ(panel.sheet_writes(), 1u);
  }
  auto short_sheet = test::read_png(s.sheet->path);
  ASSERT_TRUE(short_sheet);
  EXPECT_EQ(short_sheet->width, 2 + 3 * (kWidth + 2));
  EXPECT_TRUE(only_files({"sheet.png", "short.png"}));
}

TEST_F(Captures, GifHoldsEachPictureForTheTimeAsked) {
  EmulatedSettings s = quiet();
  s.gif = path("run.gif");
  s.scale = 2;
  {
    EmulatedPanel panel(s);
    show_column(panel.controller(), 1);
    panel.end_frame(250);
    panel.end_frame(250);  // the same picture: held on
    show_column(panel.controller(), 2);
    panel.end_frame(1000);
    show_column(panel.controller(), 3);
    panel.end_frame(40);
    EXPECT_EQ(panel.gif_frames(), 3u);
    // Until the end, the GIF is not at its name.
    EXPECT_FALSE(fs::exists(s.gif));
  }
  auto gif = read_gif(s.gif);
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->width, 2 * kWidth);
  EXPECT_EQ(gif->height, 2 * kHeight);
  EXPECT_EQ(gif->delays_cs, (std::vector<int>{50, 100, 4}));
  // Frame 2 has column 2 dark (pixels 4 and 5 at scale 2), column 1 light.
  ASSERT_EQ(gif->frames.size(), 3u);
  EXPECT_GT(gif->frames[1][4], gif->frames[1][2] + 100);
  EXPECT_TRUE(only_files({"run.gif"}));
}

TEST_F(Captures, GifIsWholeWhenASignalEndsTheProgram) {
  test::Running running(
      program({"PCD8544_EMU_GIF=run.gif", "PCD8544_EMU_VIEW=never", "EMU_TEST_DELAY_MS=200"}));
  // Once a frame is written (and the program sleeps on it), SIGTERM.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline &&
         (!fs::exists(path("run.gif.tmp")) || fs::file_size(path("run.gif.tmp")) < 100)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(running.pid(), SIGTERM);
  const test::Ended ended = running.wait();
  ASSERT_FALSE(ended.timed_out);
  ASSERT_NE(ended.signal, 0);
  EXPECT_EQ(ended.signal, SIGTERM);
  auto gif = read_gif(path("run.gif"));
  ASSERT_TRUE(gif);
  ASSERT_GE(gif->delays_cs.size(), 1u);
  for (int cs : gif->delays_cs) EXPECT_EQ(cs, 20);
  EXPECT_TRUE(only_files({"run.gif"}));
}

// Signals at random moments of a run of fast frames, a bounded number of
// times: whenever it comes, the GIF at its name decodes, and nothing is left
// beside it.
TEST_F(Captures, GifIsWholeWhereverASignalCuts) {
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> when_ms(0, 120);
  for (int round = 0; round < 24; round++) {
    const int sig = round % 2 ? SIGHUP : SIGTERM;
    const int ms = when_ms(random);
    SCOPED_TRACE("round " + std::to_string(round) + ": signal " + std::to_string(sig) + " after " +
                 std::to_string(ms) + " ms");
    test::Running running(program({"PCD8544_EMU_GIF=run.gif", "PCD8544_EMU_VIEW=never",
                                   "PCD8544_EMU_NO_SLEEP=1", "PCD8544_EMU_SCALE=8"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    kill(running.pid(), sig);
    const test::Ended ended = running.wait();
    ASSERT_FALSE(ended.timed_out);
    EXPECT_EQ(ended.signal, sig);
    if (fs::exists(dir_ / "run.gif")) {
      auto gif = read_gif(path("run.gif"));
      ASSERT_TRUE(gif) << fs::file_size(dir_ / "run.gif") << " bytes do not decode";
      EXPECT_GE(gif->frames.size(), 1u);
    }
    EXPECT_FALSE(fs::exists(dir_ / "run.gif.tmp"));
    fs::remove(dir_ / "run.gif");
  }
}

// With standard output and error closed, the program's own lines (the test
// program prints one per frame) must not land in the GIF.
TEST_F(Captures, CapturesNeverTakeStandardDescriptors) {
  const Run r = run({"PCD8544_EMU_EXIT_AFTER=3", "PCD8544_EMU_GIF=run.gif",
                     "PCD8544_EMU_PNG=glass.png", "PCD8544_EMU_SCALE=1"},
                    How{.close_std = true});
  EXPECT_EQ(r.status, 0);
  auto gif = read_gif(path("run.gif"));
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->frames.size(), 3u);
  std::ifstream in(dir_ / "run.gif", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(bytes.find("frame"), std::string::npos);
  EXPECT_TRUE(test::read_png(path("glass.png")));
}

// A run cut short before its first frame (its output piped into a reader
// that is gone: SIGPIPE) leaves no GIF, or a whole one.
TEST_F(Captures, ARunEndedBeforeItsFirstFrameLeavesNoBrokenGif) {
  for (int round = 0; round < 4; round++) {
    test::Command command = program({"PCD8544_EMU_GIF=run.gif", "PCD8544_EMU_VIEW=never"});
    // Standard output into a pipe whose reader takes the first line
    // ("start") and goes: the next line ends the program with SIGPIPE.
    command.before_exec = [] {
      signal(SIGPIPE, SIG_DFL);
      int fds[2];
      if (pipe(fds) != 0) _exit(98);
      const pid_t reader = fork();
      if (reader < 0) _exit(98);
      if (reader == 0) {
        close(fds[1]);
        char first[6];
        size_t got = 0;
        while (got < sizeof first) {
          const ssize_t n = read(fds[0], first + got, sizeof first - got);
          if (n <= 0) break;
          got += static_cast<size_t>(n);
        }
        _exit(0);
      }
      close(fds[0]);
      if (dup2(fds[1], 1) < 0) _exit(98);
      close(fds[1]);
    };
    const test::Ended ended = test::run_command(command);
    ASSERT_FALSE(ended.timed_out);
    EXPECT_EQ(ended.signal, SIGPIPE);
    if (fs::exists(dir_ / "run.gif")) {
      EXPECT_TRUE(read_gif(path("run.gif")));
    }
    EXPECT_FALSE(fs::exists(dir_ / "run.gif.tmp"));
  }
}

// The status program stopped as systemctl stop does: its last picture, in
// every capture, is the blank, powered-down panel.
TEST_F(Captures, AStoppedStatusProgramEndsEveryCaptureWithTheBlankPanel) {
  std::ofstream(dir_ / "thermal_zone0_temp") << "48312\n";
  test::Command command(STATUS_PROGRAM_EMULATED);
  command.env = {"PCD8544_EMU_PNG=glass.png", "PCD8544_EMU_SHEET=sheet.png:1",
                 "PCD8544_EMU_GIF=run.gif",   "PCD8544_EMU_VIEW=never",
                 "PCD8544_EMU_SCALE=1",       "PCD8544_EMU_NO_SLEEP=1"};
  command.dir = dir_;
  command.limit = std::chrono::seconds(20);
  test::Running running(command);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline && !fs::exists(dir_ / "glass.png")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(running.pid(), SIGTERM);
  const test::Ended ended = running.wait();
  ASSERT_FALSE(ended.timed_out);
  EXPECT_EQ(ended.signal, SIGTERM);

  // Blank: every pixel the backlight's colour, as the first pixel.
  auto blank = [](const test::RgbImage &image, int top) {
    for (int y = top; y < top + kHeight; y++) {
      for (int x = 0; x < kWidth; x++) {
        if (image.at(x, y) != image.at(0, top)) return false;
      }
    }
    return true;
  };
  auto png = test::read_png(path("glass.png"));
  ASSERT_TRUE(png);
  EXPECT_TRUE(blank(*png, 0));
  auto sheet = test::read_png(path("sheet.png"));
  ASSERT_TRUE(sheet);
  ASSERT_GT(sheet->height, 2 * (kHeight + 2));
  test::RgbImage last_cell{kWidth, kHeight, {}};
  for (int y = sheet->height - 2 - kHeight; y < sheet->height - 2; y++) {
    for (int x = 2; x < 2 + kWidth; x++) {
      for (uint8_t c : sheet->at(x, y)) last_cell.rgb.push_back(c);
    }
  }
  EXPECT_TRUE(blank(last_cell, 0));
  auto gif = read_gif(path("run.gif"));
  ASSERT_TRUE(gif);
  ASSERT_GE(gif->frames.size(), 2u);
  EXPECT_EQ(gif->frames.back(), std::vector<uint8_t>(kWidth * kHeight, 0));
  EXPECT_NE(gif->frames.front(), gif->frames.back());
}

}  // namespace
}  // namespace pcd8544::emu

namespace pcd8544::emu {
namespace {

// Pins that are not the panel's (a backlight, say) are accepted without a
// word; a panel pin written before pinMode() is noted once.
TEST(EmulatedPanelPins, OtherPinsAreNotThePanelsBusiness) {
  EmulatedSettings s;
  s.view = ViewSetting::kNever;
  EmulatedPanel panel(s);
  testing::internal::CaptureStderr();
  panel.pin_mode(7, 1);
  panel.write(7, 1);
  panel.write(7, 0);
  panel.write(200, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::CaptureStderr();
  panel.write(3, 0);
  panel.write(3, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "pcd8544-emu: pin 3 written before pinMode() made it an output; applied anyway\n");
}

// The C API on the process-wide panel: the glass, the frames, the faults.
TEST(EmulatedPanelApi, AnswersWhatTheGlassShowsAndWhatWentWrong) {
  setenv("PCD8544_EMU_VIEW", "never", 1);
  EmulatedPanel &panel = EmulatedPanel::instance();
  ASSERT_TRUE(panel.setup());
  for (int pin = 0; pin < 5; pin++) panel.pin_mode(pin, 1);
  // The driver's wiring: sclk 0, din 1, dc 2, cs 3, rst 4.
  auto send = [&](bool data, uint8_t value) {
    panel.write(2, data);
    for (int bit = 7; bit >= 0; bit--) {
      panel.write(1, (value >> bit) & 1);
      panel.write(0, 1);
      panel.write(0, 0);
    }
  };
  panel.write(0, 0);
  panel.write(4, 0);
  panel.write(4, 1);
  panel.write(3, 0);
  for (uint8_t cmd : {0x21, 0x14, 0xAD, 0x20, 0x0C, 0x80, 0x40}) send(false, cmd);
  for (int i = 0; i < kWidth * kBanks; i++) send(true, i == 0 ? 0x01 : 0x00);
  send(false, 0x10);  // reserved in the basic set
  panel.write(3, 1);

  EXPECT_EQ(pcd8544_emu_pixel(0, 0), 1);
  EXPECT_EQ(pcd8544_emu_pixel(1, 0), 0);
  EXPECT_EQ(pcd8544_emu_pixel(84, 0), -1);
  EXPECT_EQ(pcd8544_emu_pixel(0, -1), -1);

  char small[16];
  EXPECT_EQ(pcd8544_emu_ascii(small, sizeof small), -1);
  std::string art(PCD8544_EMU_ASCII_SIZE, '?');
  ASSERT_EQ(pcd8544_emu_ascii(art.data(), art.size()), 0);
  EXPECT_EQ(art.substr(0, 4), "#...");
  EXPECT_EQ(art[84], '\n');
  EXPECT_EQ(art[PCD8544_EMU_ASCII_SIZE - 1], '\0');

  EXPECT_EQ(pcd8544_emu_frame_count(), 0u);
  testing::internal::CaptureStderr();
  pcd8544_emu_frame();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(pcd8544_emu_frame_count(), 1u);
  EXPECT_NE(said.find("reserved instruction (0x10)"), std::string::npos) << said;

  ASSERT_EQ(pcd8544_emu_fault_count(), 1u);
  char line[80];
  ASSERT_EQ(pcd8544_emu_fault_text(0, line, sizeof line), 0);
  EXPECT_STREQ(line, "byte 511: reserved instruction (0x10)");
  char cut[5];
  ASSERT_EQ(pcd8544_emu_fault_text(0, cut, sizeof cut), 0);
  EXPECT_STREQ(cut, "byte");
  EXPECT_EQ(pcd8544_emu_fault_text(1, line, sizeof line), -1);
  pcd8544_emu_clear_faults();
  EXPECT_EQ(pcd8544_emu_fault_count(), 0u);
  EXPECT_EQ(pcd8544_emu_fault_text(0, line, sizeof line), -1);

  const test::TempFolder folder;
  EXPECT_EQ(pcd8544_emu_write_png(folder.path("glass.png").c_str(), 2), 0);
  auto png = test::read_png(folder.path("glass.png"));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 2 * kWidth);
  testing::internal::CaptureStderr();
  EXPECT_EQ(pcd8544_emu_write_png(folder.path("glass.png").c_str(), 0), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("scale"), std::string::npos);
}

}  // namespace
}  // namespace pcd8544::emu
