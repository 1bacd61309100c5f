// The gpiod backend against a fake libgpiod: which chip it takes, which lines
// it requests, the levels it sets, and what it says when something is wrong.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PCD8544.h"
#include "gpio.h"
#include "gpiod_fake.h"
#include "pcd8544_emulator.h"
#include "pcd8544_gpiod.h"
#include "temp_folder.h"

namespace fake = pcd8544::test::gpiod_fake;
namespace emu = pcd8544::emu;
using pcd8544::test::TempFolder;

namespace {

// Standard output and standard error of what runs inside.
struct Output {
  std::string out, err;
};

// The temporary file's offset stands after the last byte written, since the redirected descriptor
// shares it, so the file is rewound before reading. A return of 0 from fread ends the loop, so an
// empty file gives an empty string. The caller still owns the file and closes it.
std::string read_all(FILE *file) {
  std::string text;
  rewind(file);
  char chunk[512];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  return text;
}

// The swap is made on descriptors 1 and 2 rather than on the streams, so text written past stdio
// is caught too. An ASSERT_ that fails inside run only returns from the lambda, so the descriptors
// are still restored; the caller wraps the call in ASSERT_NO_FATAL_FAILURE to stop the test as
// well.
Output capture(const std::function<void()> &run) {
  // Text still buffered from before would otherwise be flushed into the temporary files and
  // counted as output of run.
  fflush(stdout);
  fflush(stderr);
  FILE *out = tmpfile(), *err = tmpfile();
  // dup2 closes whatever 1 and 2 referred to, so copies are kept to put back afterwards.
  const int saved_out = dup(1), saved_err = dup(2);
  dup2(fileno(out), 1);
  dup2(fileno(err), 2);
  run();
  // This flush has to come while 1 and 2 still lead to the temporary files: stdout into a file is
  // block-buffered, and what is left in the buffer would come out on the real output after the
  // swap back.
  fflush(stdout);
  fflush(stderr);
  dup2(saved_out, 1);
  dup2(saved_err, 2);
  close(saved_out);
  close(saved_err);
  Output result{read_all(out), read_all(err)};
  fclose(out);
  fclose(err);
  return result;
}

// Filters the fake's log without changing its order, so tests can compare sequences. rfind with
// position 0 can match only at the very start, which makes it a starts-with test.
std::vector<std::string> calls_starting(const std::string &prefix) {
  std::vector<std::string> out;
  for (const std::string &call : fake::calls())
    if (call.rfind(prefix, 0) == 0) out.push_back(call);
  return out;
}

// The fixed start of the message for a failed search. The test adds the directory, a colon and the
// reason, so a change of wording in the backend has to be repeated here.
constexpr const char *kLookedFor =
    "pcd8544 gpiod: no GPIO chip of the 40-pin header (labelled pinctrl-bcm2835, pinctrl-bcm2711 "
    "or pinctrl-rp1) in ";

// Each chip is its device name, its label, its number of lines and, where a fourth value is given,
// the errno that opening it fails with. Here only the first chip has a label of the 40-pin header.
const std::vector<fake::Chip> kPi4 = {{"gpiochip0", "pinctrl-bcm2711", 58},
                                      {"gpiochip1", "raspberrypi-exp-gpio", 8}};

// A scratch /dev holding a device file for each modelled chip.
class GpiodBackendTest : public ::testing::Test {
 protected:
  // The backend's chip and lines outlive the fixture object, so they are given back both before
  // and after each test. The call must therefore also be harmless when nothing is held.
  void SetUp() override { pcd8544_gpiod_release(); }
  void TearDown() override { pcd8544_gpiod_release(); }

  // The board: its chips in the fake library and their files in the
  // scratch /dev, beside a few entries that are not GPIO chips.
  void board(const std::vector<fake::Chip> &chips) {
    fake::reset(chips);
    // Tests call board() once per case, so files of the previous board have to go, or the search
    // would still find their names.
    std::filesystem::remove_all(dev_);
    std::filesystem::create_directory(dev_);
    // The decoys probe the name check: no number, a letter before the number, and a suffix after
    // it. With no chips at all these four are the only entries, and the backend is still expected
    // to say that there is no gpiochip device.
    std::vector<std::string> names = {"null", "gpiochip", "gpiochipX1", "gpiochip0-link"};
    for (const fake::Chip &chip : chips) names.push_back(chip.name);
    // Empty regular files take the place of device nodes. creat returns an open descriptor, which
    // is closed at once.
    for (const std::string &name : names) close(creat((dev_ + "/" + name).c_str(), 0600));
  }

  int setup() { return pcd8544_gpiod_setup(dev_.c_str()); }

  // Must stay declared before dev_: members are initialised in the order of declaration, and dev_
  // is made from this folder's path.
  TempFolder dev_folder_;
  const std::string dev_ = dev_folder_.path().string();
};

TEST_F(GpiodBackendTest, FindsTheHeaderChipByItsLabelWhateverItsNumber) {
  struct Board {
    const char *name;
    std::vector<fake::Chip> chips;
    const char *header_chip;
  };
  const Board boards[] = {
      {"Pi 3",
       {{"gpiochip0", "pinctrl-bcm2835"}, {"gpiochip1", "raspberrypi-exp-gpio", 8}},
       "gpiochip0"},
      {"Pi 4", kPi4, "gpiochip0"},
      {"Pi 5, kernel before 6.6.45",
       {{"gpiochip0", "gpio-brcmstb@107d508500", 32},
        {"gpiochip1", "gpio-brcmstb@107d508520", 4},
        {"gpiochip2", "gpio-brcmstb@107d517c00", 17},
        {"gpiochip3", "gpio-brcmstb@107d517c20", 6},
        {"gpiochip4", "pinctrl-rp1", 54}},
       "gpiochip4"},
      {"Pi 5, later kernels",
       {{"gpiochip0", "pinctrl-rp1", 54},
        {"gpiochip10", "gpio-brcmstb@107d508500", 32},
        {"gpiochip11", "gpio-brcmstb@107d508520", 4}},
       "gpiochip0"},
      {"an unrelated chip the user may not open",
       {{"gpiochip0", "", 8, EACCES}, {"gpiochip1", "pinctrl-bcm2711", 58}},
       "gpiochip1"},
  };
  for (const Board &b : boards) {
    // Starts at the failure value, so the check below passes only if setup() really returned 0.
    SCOPED_TRACE(b.name);
    board(b.chips);
    int result = -1;
    const Output output = capture([&] {
      result = setup();
      pinMode(0, GPIO_OUTPUT);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(fake::calls(), std::vector<std::string>{"request " + std::string(b.header_chip) +
                                                      " 17 output 0 pcd8544_rpi"});
    EXPECT_EQ(fake::open_chips(), 1) << "only the header's chip stays open";
    EXPECT_EQ(output.err, "");
    EXPECT_EQ(output.out, "");
    // The next pass resets the fake, so the chip and line have to be given back first. Without
    // this the next setup() would start from a backend that is already set up.
    pcd8544_gpiod_release();
  }
}

TEST_F(GpiodBackendTest, MapsWiringPiPinsToTheHeadersLines) {
  board(kPi4);
  ASSERT_EQ(setup(), 0);
  // The program's pins 0-4, then the last pin before wiringPi's gap, the
  // first after it, and the two HAT EEPROM pins at the end of the table.
  for (int pin : {0, 1, 2, 3, 4, 16, 21, 30, 31}) pinMode(pin, GPIO_OUTPUT);
  EXPECT_EQ(fake::calls(), (std::vector<std::string>{
                               "request gpiochip0 17 output 0 pcd8544_rpi",
                               "request gpiochip0 18 output 0 pcd8544_rpi",
                               "request gpiochip0 27 output 0 pcd8544_rpi",
                               "request gpiochip0 22 output 0 pcd8544_rpi",
                               "request gpiochip0 23 output 0 pcd8544_rpi",
                               "request gpiochip0 15 output 0 pcd8544_rpi",
                               "request gpiochip0 5 output 0 pcd8544_rpi",
                               "request gpiochip0 0 output 0 pcd8544_rpi",
                               "request gpiochip0 1 output 0 pcd8544_rpi",
                           }));
}

TEST_F(GpiodBackendTest, SetsLevelsInTheOrderWritten) {
  board(kPi4);
  ASSERT_EQ(setup(), 0);
  pinMode(0, GPIO_OUTPUT);
  pinMode(3, GPIO_OUTPUT);
  // The last two writes show two rules: any non-zero level counts as high, so 5 is logged as 1,
  // and a write that repeats the current level still reaches the line. Only the first element
  // names std::pair, and the type of the whole list follows from it.
  for (auto [pin, level] : {std::pair{3, 0}, {0, 1}, {0, 0}, {3, 1}, {3, 5}})
    digitalWrite(pin, level);
  EXPECT_EQ(
      calls_starting("set"),
      (std::vector<std::string>{"set gpiochip0 22 0", "set gpiochip0 17 1", "set gpiochip0 17 0",
                                "set gpiochip0 22 1", "set gpiochip0 22 1"}));
}

// The driver over the backend: the lines, replayed into the controller model
// as a panel wired to header pins 11, 12, 13, 15 and 16 would see them,
// carry the driver's commands and frame.
TEST_F(GpiodBackendTest, CarriesTheDriversFramesToTheHeaderLines) {
  board(kPi4);
  Output output;
  // The inner ASSERT_EQ can only leave the lambda. The outer macro turns its failure into the end
  // of the test, so nothing below runs on a driver that never started.
  ASSERT_NO_FATAL_FAILURE(output = capture([&] {
                            ASSERT_EQ(setup(), 0);
                            LCDInit(0, 1, 2, 3, 4, 45);
                            LCDclear();
                            LCDsetPixel(0, 0, 1);
                            LCDsetPixel(83, 47, 1);
                            LCDdisplay();
                          }));
  EXPECT_EQ(output.out, "");
  EXPECT_EQ(output.err, "");
  // These are pins 1, 0, 2, 4 and 3: the order in which the driver sets up its lines, not the
  // order of LCDInit's arguments. Reordering the driver's pinMode calls changes this list.
  EXPECT_EQ(calls_starting("request"), (std::vector<std::string>{
                                           "request gpiochip0 18 output 0 pcd8544_rpi",
                                           "request gpiochip0 17 output 0 pcd8544_rpi",
                                           "request gpiochip0 27 output 0 pcd8544_rpi",
                                           "request gpiochip0 23 output 0 pcd8544_rpi",
                                           "request gpiochip0 22 output 0 pcd8544_rpi",
                                       }));

  emu::Controller panel;
  const std::pair<unsigned, emu::Line> wiring[] = {{17, emu::Line::kSclk},
                                                   {18, emu::Line::kSdin},
                                                   {27, emu::Line::kDc},
                                                   {22, emu::Line::kSce},
                                                   {23, emu::Line::kRes}};
  for (const std::string &call : fake::calls()) {
    unsigned offset;
    int level;
    // A request for output also sets a level, so it is replayed like a write; otherwise the model
    // would miss the first low on each line. "set gpiochip0 17 1" gives 17 and 1, and "request
    // gpiochip0 17 output 0 pcd8544_rpi" gives 17 and 0 with the rest ignored. Entries of another
    // form are skipped.
    if (sscanf(call.c_str(), "set gpiochip0 %u %d", &offset, &level) != 2 &&
        sscanf(call.c_str(), "request gpiochip0 %u output %d", &offset, &level) != 2)
      continue;
    for (const auto &[line_offset, line] : wiring)
      if (line_offset == offset) panel.set_line(line, level != 0);
  }
  EXPECT_TRUE(panel.faults().empty());
  const std::vector<emu::ReceivedByte> &bytes = panel.received();
  // Fatal, because the next check builds a range from the first five bytes and needs them to
  // exist.
  ASSERT_EQ(bytes.size(), 5u + 517u);
  // The false flag marks a command byte. The contrast of 45 passed to LCDInit shows up in the
  // third one: 45 is 0x2D, and with the top bit set it is 0xAD.
  EXPECT_EQ(std::vector<emu::ReceivedByte>(bytes.begin(), bytes.begin() + 5),
            (std::vector<emu::ReceivedByte>{
                {false, 0x21}, {false, 0x14}, {false, 0xAD}, {false, 0x20}, {false, 0x0C}}));
  // A pixel lies in byte (y / 8) * 84 + x at bit y % 8. Pixel (0, 0) is byte 0, bit 0, so 0x01;
  // pixel (83, 47) is byte 5 * 84 + 83 = 503, bit 7, so 0x80.
  EXPECT_EQ(panel.memory()[0], 0x01);
  EXPECT_EQ(panel.memory()[503], 0x80);
  EXPECT_TRUE(panel.glass_pixel(0, 0));
  EXPECT_TRUE(panel.glass_pixel(83, 47));
  // A neighbour that was never set must stay clear, so a panel that is dark all over does not
  // pass.
  EXPECT_FALSE(panel.glass_pixel(1, 0));
}

TEST_F(GpiodBackendTest, SaysInOneLineWhyNoChipWasFound) {
  struct Case {
    const char *name;
    std::vector<fake::Chip> chips;
    std::string reason;
    int error;
  };
  // The second case gives gpiochip10 first but expects gpiochip2 first, which neither the given
  // order nor a sort by text would yield. EACCES and EPERM both count as denied permission. The
  // last case fixes the order of the parts: other chips, then other errors, then permissions, and
  // there errno is EACCES although ENODEV occurred as well.
  const Case cases[] = {
      {"no GPIO device at all", {}, "no gpiochip device there", ENODEV},
      {"only other chips, listed by number",
       {{"gpiochip10", "gpio-mockup-B"}, {"gpiochip2", "gpio-mockup-A"}},
       "no such chip, only gpiochip2 \"gpio-mockup-A\", gpiochip10 \"gpio-mockup-B\"",
       ENODEV},
      {"permission denied",
       {{"gpiochip0", "pinctrl-bcm2711", 58, EACCES}, {"gpiochip1", "x", 8, EPERM}},
       "permission denied on gpiochip0, gpiochip1: add the user to the gpio group (sudo usermod "
       "-aG gpio $USER, then log in again)",
       EACCES},
      {"a bit of everything",
       {{"gpiochip0", "gpio-mockup-A"}, {"gpiochip1", "", 8, EACCES}, {"gpiochip2", "", 8, ENODEV}},
       "no such chip, only gpiochip0 \"gpio-mockup-A\"; gpiochip2: No such device; permission "
       "denied on gpiochip1: add the user to the gpio group (sudo usermod -aG gpio $USER, then "
       "log in again)",
       EACCES},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    board(c.chips);
    int result = 0, error = 0;
    const Output output = capture([&] {
      result = setup();
      // Read straight after setup(), since the flushing and closing in capture() may change errno.
      error = errno;
    });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(output.err, kLookedFor + dev_ + ": " + c.reason + "\n");
    EXPECT_EQ(output.out, "");
    // The chips that did open were only looked at, so a failed search must have closed them again.
    EXPECT_EQ(fake::open_chips(), 0);
  }
}

TEST_F(GpiodBackendTest, SaysWhenTheDeviceDirectoryCannotBeRead) {
  // The fake does hold a proper header chip, so the failure can come only from the directory.
  fake::reset(kPi4);
  const std::string missing = dev_ + "/nowhere";
  int result = 0;
  const Output output = capture([&] { result = pcd8544_gpiod_setup(missing.c_str()); });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(output.err,
            "pcd8544 gpiod: cannot look for the GPIO chip of the 40-pin header (labelled "
            "pinctrl-bcm2835, pinctrl-bcm2711 or pinctrl-rp1): cannot list " +
                missing + ": No such file or directory\n");
}

TEST_F(GpiodBackendTest, IgnoresPinsUntilSetUpAndSaysSoOnce) {
  board({{"gpiochip0", "gpio-mockup-A"}});
  const Output output = capture([&] {
    EXPECT_EQ(setup(), -1);
    pinMode(0, GPIO_OUTPUT);
    digitalWrite(0, GPIO_HIGH);
    pinMode(1, GPIO_OUTPUT);
  });
  // The first line is the failed set-up's own message and is cut off. What remains must equal the
  // one warning, so a second warning from the three calls would fail the comparison.
  EXPECT_EQ(output.err.substr(output.err.find('\n') + 1),
            "pcd8544 gpiod: GPIO call before a successful wiringPiSetup(): pinMode and "
            "digitalWrite are ignored\n");
  EXPECT_TRUE(fake::calls().empty());
}

// Each trouble with a pin that the program can live with is told once, in
// one line, whatever is called after it; the pin's writes then do nothing.
TEST_F(GpiodBackendTest, ReportsEachPinProblemOnce) {
  // arrange runs after board(), which resets the fake, and before setup(); run is called once the
  // backend is ready. calls is the whole log expected at the end, not only its additions.
  struct Case {
    const char *name;
    std::function<void()> arrange;
    std::function<void()> run;
    std::string message;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"written before pinMode",
       [] {},
       [] {
         // Neither write may reach the fake, and the second must not repeat the message.
         digitalWrite(3, GPIO_LOW);
         digitalWrite(3, GPIO_HIGH);
       },
       "digitalWrite on wiringPi pin 3 (BCM GPIO 22, header pin 15) before pinMode made it an "
       "output: its writes are ignored",
       {}},
      {"a level that does not take",
       [] { fake::fail_set("gpiochip0", 18, EIO); },
       [] {
         // The request succeeds and only the setting fails. The log is expected to end with the
         // request, and the second write must stay silent.
         pinMode(1, GPIO_OUTPUT);
         digitalWrite(1, GPIO_HIGH);
         digitalWrite(1, GPIO_LOW);
       },
       "cannot set wiringPi pin 1 (BCM GPIO 18, header pin 12): Input/output error",
       {"request gpiochip0 18 output 0 pcd8544_rpi"}},
      {"a mode other than input or output",
       [] {},
       [] {
         // The pin never becomes an output, yet the write after the two refused modes adds no
         // message of its own: the pin's trouble has been told already.
         pinMode(1, 2);
         pinMode(1, 2);
         digitalWrite(1, GPIO_HIGH);
       },
       "wiringPi pin 1 (BCM GPIO 18, header pin 12): pin mode 2 is not supported (0 input, 1 "
       "output); the pin is left as it is",
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    board(kPi4);
    c.arrange();
    Output output;
    ASSERT_NO_FATAL_FAILURE(output = capture([&] {
                              ASSERT_EQ(setup(), 0);
                              c.run();
                            }));
    EXPECT_EQ(output.err, "pcd8544 gpiod: " + c.message + "\n");
    EXPECT_EQ(output.out, "");
    EXPECT_EQ(fake::calls(), c.calls);
    pcd8544_gpiod_release();
  }
}

// The message as a regular expression matching exactly that text.
std::string exactly(const std::string &text) {
  // The death test looks for a match anywhere in the child's standard error, so the anchors are
  // what demand the whole text. Characters special to a regular expression get a backslash: "(BCM
  // GPIO 17" becomes "\(BCM GPIO 17".
  std::string out = "^";
  for (char c : text) {
    if (strchr("\\^$.|?*+()[]{}", c) != nullptr) out += '\\';
    out += c;
  }
  return out + "\n$";
}

// A line the program cannot have ends it, as a failed set-up does: a panel
// missing a line cannot work, and a service driving nothing must not look
// healthy. One line says why; the exit status is 1.
TEST_F(GpiodBackendTest, EndsTheProcessWhenALineCannotBeHad) {
  struct Case {
    const char *name;
    std::vector<fake::Chip> chips;
    std::function<void()> arrange;
    int pin, mode;
    std::string message;
  };
  const Case cases[] = {
      {"held by someone else", kPi4, [] { fake::fail_request("gpiochip0", 17, EBUSY); }, 0,
       GPIO_OUTPUT,
       "cannot make wiringPi pin 0 (BCM GPIO 17, header pin 11) an output on gpiochip0 line 17: "
       "Device or resource busy (another program or a kernel driver such as SPI or I2C holds "
       "it)"},
      {"held, asked for as an input", kPi4, [] { fake::fail_request("gpiochip0", 22, EBUSY); }, 3,
       GPIO_INPUT,
       "cannot make wiringPi pin 3 (BCM GPIO 22, header pin 15) an input on gpiochip0 line 22: "
       "Device or resource busy (another program or a kernel driver such as SPI or I2C holds "
       "it)"},
      {"refused for another reason", kPi4, [] { fake::fail_request("gpiochip0", 18, EINVAL); }, 1,
       GPIO_OUTPUT,
       "cannot make wiringPi pin 1 (BCM GPIO 18, header pin 12) an output on gpiochip0 line 18: "
       "Invalid argument"},
      {"beyond the chip's lines",
       {{"gpiochip0", "pinctrl-bcm2835", 20}},
       [] {},
       2,
       GPIO_OUTPUT,
       "cannot make wiringPi pin 2 (BCM GPIO 27, header pin 13) an output on gpiochip0 line 27: "
       "the chip has only 20 lines"},
      {"no line: wiringPi's old P5 header", kPi4, [] {}, 17, GPIO_OUTPUT,
       "wiringPi pin 17 has no line on the 40-pin header"},
      {"no line: past the table", kPi4, [] {}, 32, GPIO_OUTPUT,
       "wiringPi pin 32 has no line on the 40-pin header"},
      {"no line: a negative pin, as a stored pin of 255 reads", kPi4, [] {}, -1, GPIO_OUTPUT,
       "wiringPi pin -1 has no line on the 40-pin header"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    board(c.chips);
    c.arrange();
    // The set-up happens in the test's own process; only the statement inside EXPECT_EXIT runs in
    // the child that has to end. The fputs there puts a second line on standard error if pinMode
    // returns, and the pattern then no longer matches.
    ASSERT_EQ(setup(), 0);
    // The lines already had stay the process's until the kernel takes them
    // back at its end.
    EXPECT_EXIT(
        {
          pinMode(8, GPIO_OUTPUT);  // BCM GPIO 2, on every chip here
          pinMode(c.pin, c.mode);
          fputs("went on after the failure\n", stderr);
        },
        ::testing::ExitedWithCode(1), exactly("pcd8544 gpiod: " + c.message));
    pcd8544_gpiod_release();
  }
}

TEST_F(GpiodBackendTest, RequestsALineOnceAndAgainOnlyForAnotherDirection) {
  board(kPi4);
  ASSERT_EQ(setup(), 0);
  // A second set-up succeeds without opening the chip again, as the count of one open chip at the
  // end shows.
  ASSERT_EQ(setup(), 0);
  pinMode(0, GPIO_OUTPUT);
  pinMode(0, GPIO_OUTPUT);
  pinMode(0, GPIO_INPUT);
  // The repeated output request leaves no entry. For the new direction the held line is released
  // before it is requested again, and an input request carries no level.
  EXPECT_EQ(fake::calls(), (std::vector<std::string>{"request gpiochip0 17 output 0 pcd8544_rpi",
                                                     "release gpiochip0 17",
                                                     "request gpiochip0 17 input pcd8544_rpi"}));
  EXPECT_EQ(fake::open_chips(), 1);
}

TEST_F(GpiodBackendTest, ReleaseGivesBackEveryLineAndTheChip) {
  board(kPi4);
  ASSERT_EQ(setup(), 0);
  for (int pin = 0; pin < 5; pin++) pinMode(pin, GPIO_OUTPUT);
  // Makes sure there is something to give back, so that the zeros below mean something.
  ASSERT_EQ(fake::held_lines(), 5);
  pcd8544_gpiod_release();
  EXPECT_EQ(fake::held_lines(), 0);
  EXPECT_EQ(fake::open_chips(), 0);

  // And the backend starts afresh.
  ASSERT_EQ(setup(), 0);
  pinMode(0, GPIO_OUTPUT);
  digitalWrite(0, GPIO_HIGH);
  EXPECT_EQ(fake::calls().back(), "set gpiochip0 17 1");
}

// A clock line that started high would swallow the first bit of the first
// command (see clock_start_test.cpp). The backend requests every output line
// low, and LCDInit() drives the clock low once more before anything else, so
// whatever level a line had before, the first clock-high write is a rising
// edge.
TEST_F(GpiodBackendTest, RequestsItsLinesLowSoTheFirstClockWriteIsARisingEdge) {
  board(kPi4);
  Output output;
  ASSERT_NO_FATAL_FAILURE(output = capture([&] {
                            ASSERT_EQ(setup(), 0);
                            LCDInit(0, 1, 2, 3, 4, 45);
                          }));
  ASSERT_EQ(output.err, "");
  for (unsigned offset : {17u, 18u, 27u, 22u, 23u}) {
    SCOPED_TRACE(testing::Message() << "line " << offset);
    // The trailing space ends the number, so that one line's offset cannot match the start of a
    // longer one, and it also separates the parts of the strings built below.
    const std::string line = "gpiochip0 " + std::to_string(offset) + " ";
    std::vector<std::string> of_line;
    for (const std::string &call : fake::calls())
      if (call.find(line) != std::string::npos) of_line.push_back(call);
    ASSERT_GE(of_line.size(), 2u);
    EXPECT_EQ(of_line[0], "request " + line + "output 0 pcd8544_rpi");
    if (offset == 17) {
      ASSERT_GE(of_line.size(), 3u);
      EXPECT_EQ(of_line[1], "set " + line + "0") << "LCDInit's clock low";
      EXPECT_EQ(of_line[2], "set " + line + "1") << "the first clock-high write";
    }
  }
}

}  // namespace

// delay() over a nanosleep (wrapped at link time) that signals interrupt.
static std::vector<timespec> sleeps;
// How many of the next sleeps are to be cut short. The wrapper counts it down, and at 0 each sleep
// completes.
static int interruptions;

// With the linker's wrap option, calls to nanosleep arrive under this exact name, hence the C
// linkage. It returns at once, so no time passes in the test.
extern "C" int __wrap_nanosleep(const timespec *request, timespec *remaining) {
  // Copied before remaining is written, because a caller may pass the same timespec for both.
  sleeps.push_back(*request);
  if (interruptions > 0) {
    interruptions--;
    remaining->tv_sec = 0;
    remaining->tv_nsec = 250000000;
    errno = EINTR;
    return -1;
  }
  return 0;
}

namespace {

// 1500 ms is asked for as 1 s and 500000000 ns. Two interruptions each report 250000000 ns left,
// so three calls are expected: the full time, then twice the rest. A delay that started over would
// show 1 s again.
TEST(GpiodDelay, SleepsOnAfterASignalForWhatIsLeft) {
  // The list is shared by the whole test program, so sleeps recorded by earlier tests are dropped
  // first.
  sleeps.clear();
  interruptions = 2;
  delay(1500);
  ASSERT_EQ(sleeps.size(), 3u);
  EXPECT_EQ(sleeps[0].tv_sec, 1);
  EXPECT_EQ(sleeps[0].tv_nsec, 500000000);
  for (size_t i = 1; i < 3; i++) {
    EXPECT_EQ(sleeps[i].tv_sec, 0);
    EXPECT_EQ(sleeps[i].tv_nsec, 250000000);
  }
}

}  // namespace
