// bdfgen, run as a program on small BDF fonts written here: the table it
// makes (glyph boxes kept inside their cells, ranges, replacement glyph),
// the subset it writes, and its refusals with their messages and status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace pcd8544::test {
namespace {

struct Outcome {
  int status;
  std::string err;
};

class BdfgenTest : public ::testing::Test {
 protected:
  std::string write(const std::string &name, const std::string &text) const {
    std::ofstream(dir_.path(name), std::ios::binary) << text;
    return dir_.path(name);
  }
  static std::string read(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string path(const std::string &name) const { return dir_.path(name); }

  Outcome run(const std::vector<std::string> &args) const {
    std::string command = "'" BDFGEN_PATH "'";
    for (const auto &a : args) command += " '" + a + "'";
    command += " 2>'" + dir_.path("stderr") + "'";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read(dir_.path("stderr"))};
  }

 private:
  TempFolder dir_;
};

// A font of 3 x 5 cells with baseline 1 row above the bottom.
std::string header(int chars) {
  return "STARTFONT 2.1\n"
         "COMMENT a test font\n"
         "FONT -test-tiny-medium-r-normal--6-60-75-75-C-40-ISO10646-1\n"
         "SIZE 6 75 75\n"
         "FONTBOUNDINGBOX 4 6 0 -1\n"
         "STARTPROPERTIES 3\n"
         "FONT_ASCENT 5\n"
         "FONT_DESCENT 1\n"
         "COPYRIGHT \"Public domain\"\n"
         "ENDPROPERTIES\n"
         "CHARS " +
         std::to_string(chars) + "\n";
}

std::string glyph(const std::string &name, int code, int advance, const std::string &bbx,
                  const std::vector<std::string> &rows) {
  std::string g = "STARTCHAR " + name + "\nENCODING " + std::to_string(code) +
                  "\nSWIDTH 640 0\nDWIDTH " + std::to_string(advance) + " 0\nBBX " + bbx +
                  "\nBITMAP\n";
  for (const auto &r : rows) g += r + "\n";
  return g + "ENDCHAR\n";
}

// 'A' in a full 4 x 6 box with a blank column and row to trim, a blank space,
// '?' and a 'j' whose hook lies one column left of its origin and one row
// below the font's descent.
std::string tiny_font() {
  return header(4) + glyph("space", 32, 4, "4 6 0 -1", {"00", "00", "00", "00", "00", "00"}) +
         glyph("question", 63, 4, "3 5 0 0", {"C0", "20", "40", "00", "40"}) +
         glyph("A", 65, 4, "4 6 0 -1", {"40", "A0", "E0", "A0", "A0", "00"}) +
         glyph("j", 106, 3, "3 6 -1 -2", {"20", "00", "20", "20", "20", "C0"}) + "ENDFONT\n";
}

TEST_F(BdfgenTest, TableKeepsInkInsideItsCells) {
  const std::string bdf = write("tiny.bdf", tiny_font());
  const Outcome r = run({bdf, path("tiny.inc")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string table = read(path("tiny.inc"));

  EXPECT_EQ(
      table.rfind("// GENERATED CODE DO NOT MODIFY: written by tools/bdfgen from tiny.bdf.", 0),
      0u);
  // The descent grows to 2 for the hook: lines are 7 rows, the baseline 5
  // rows down. {offset, advance, x, y, width, height}:
  EXPECT_NE(table.find("{0, 4, 0, 0, 0, 0}, /* 0: U+0020 ' ' */"), std::string::npos) << table;
  EXPECT_NE(table.find("{0, 4, 0, 0, 3, 5}, /* 1: U+003F '?' */"), std::string::npos) << table;
  EXPECT_NE(table.find("{5, 4, 0, 0, 3, 5}, /* 2: U+0041 'A' */"), std::string::npos) << table;
  // j: moved one column right, so its box starts at column 0 and its
  // advance grows from 3 to 4; its top row is row 1.
  EXPECT_NE(table.find("{10, 4, 0, 1, 3, 6}, /* 3: U+006A 'j' */"), std::string::npos) << table;
  EXPECT_NE(table.find("    0x40, /* .#. */\n    0xA0, /* #.# */\n    0xE0, /* ### */"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("    0xC0, /* ##. */\n};"), std::string::npos) << "j's hook, last\n"
                                                                      << table;
  EXPECT_NE(
      table.find("{0x0020, 1, 0},\n    {0x003F, 1, 1},\n    {0x0041, 1, 2},\n    {0x006A, 1, 3},"),
      std::string::npos)
      << table;
  // Name, glyphs, ranges, replacement ('?', glyph 1), ascent, descent, height.
  EXPECT_NE(table.find("const pcd8544_font pcd8544_font_tiny = {\n    \"tiny\","),
            std::string::npos);
  EXPECT_NE(table.find("    4, 4, 1, 5, 2, 7,\n};"), std::string::npos) << table;
}

TEST_F(BdfgenTest, ChosenCodePointsMakeRangesAndNameTheReplacement) {
  const std::string bdf = write("tiny.bdf", tiny_font());
  const Outcome r = run({"--chars", "0x20,U+0041,63", "--replacement", "65", "--name", "my_font",
                         bdf, path("out.inc")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string table = read(path("out.inc"));
  EXPECT_NE(table.find("{0x0020, 1, 0},\n    {0x003F, 1, 1},\n    {0x0041, 1, 2},\n};"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("const pcd8544_font my_font = {"), std::string::npos);
  EXPECT_NE(table.find("    3, 3, 2, 5, 1, 6,\n};"), std::string::npos) << "replacement 'A'\n"
                                                                        << table;

  // A run of consecutive code points is one range.
  std::string run_font = header(3);
  for (int c = 'a'; c <= 'c'; c++)
    run_font += glyph(std::string(1, static_cast<char>(c)), c, 4, "1 1 0 0", {"80"});
  const Outcome r2 =
      run({"--replacement", "U+0062", write("abc.bdf", run_font + "ENDFONT\n"), path("abc.inc")});
  ASSERT_EQ(r2.status, 0) << r2.err;
  EXPECT_NE(read(path("abc.inc")).find("_ranges[1] = {\n    {0x0061, 3, 0},\n};"),
            std::string::npos);
}

TEST_F(BdfgenTest, SubsetRegeneratesTheSameTable) {
  std::filesystem::create_directory(path("sub"));
  const std::string bdf = write("tiny.bdf", tiny_font());
  ASSERT_EQ(run({"--chars", "63,65", bdf, path("direct.inc")}).status, 0);
  const Outcome subset = run({"--subset", "--chars", "63,65", bdf, path("sub/tiny.bdf")});
  ASSERT_EQ(subset.status, 0) << subset.err;
  const std::string text = read(path("sub/tiny.bdf"));
  EXPECT_NE(text.find("COPYRIGHT \"Public domain\"\n"), std::string::npos) << "licence kept";
  EXPECT_NE(text.find("CHARS 2\n"), std::string::npos);
  EXPECT_EQ(text.find("STARTCHAR j"), std::string::npos);
  ASSERT_EQ(run({path("sub/tiny.bdf"), path("sub/direct.inc")}).status, 0);
  EXPECT_EQ(read(path("sub/direct.inc")), read(path("direct.inc")));
}

TEST_F(BdfgenTest, RefusesBrokenFontsNamingTheLine) {
  struct Case {
    std::string name, text, message;
  };
  const std::string a = glyph("A", 65, 4, "4 6 0 -1", {"40", "A0", "E0", "A0", "A0", "00"});
  const std::vector<Case> cases = {
      {"not_bdf", "P1\n4 4\n", "not_bdf.bdf:1: error: not a BDF font"},
      {"no_chars", "STARTFONT 2.1\nFONT_ASCENT 5\nENDFONT\n",
       "no_chars.bdf:3: error: ENDFONT before CHARS"},
      {"no_endchar",
       header(1) + "STARTCHAR A\nENCODING 65\nDWIDTH 4 0\nBBX 1 1 0 0\nBITMAP\n80\nENDFONT\n",
       "no_endchar.bdf:18: error: glyph \"A\" has no ENDCHAR"},
      {"short_row", header(1) + glyph("W", 87, 10, "10 1 0 0", {"FF"}) + "ENDFONT\n",
       "short_row.bdf:18: error: bitmap row 1 of glyph \"W\" has 2 hex digits, needs 4"},
      {"not_hex", header(1) + glyph("A", 65, 4, "4 1 0 0", {"G0"}) + "ENDFONT\n",
       "not_hex.bdf:18: error: bitmap row 1 of glyph \"A\" is not hexadecimal"},
      {"cut_bitmap", header(1) + "STARTCHAR A\nENCODING 65\nDWIDTH 4 0\nBBX 4 3 0 0\nBITMAP\n80\n",
       "cut_bitmap.bdf:17: error: the file ends inside the bitmap of glyph \"A\""},
      {"bad_bbx", header(1) + "STARTCHAR A\nENCODING 65\nDWIDTH 4 0\nBBX 4 x 0 0\n",
       "bad_bbx.bdf:15: error: BBX: \"x\" is not a number"},
      {"no_dwidth", header(1) + "STARTCHAR A\nENCODING 65\nBBX 1 1 0 0\nBITMAP\n80\nENDCHAR\n",
       "no_dwidth.bdf:17: error: glyph \"A\" ends without a DWIDTH"},
      {"no_endfont", header(1) + a, "no_endfont.bdf:24: error: the file ends without ENDFONT"},
      {"twice", header(2) + a + a + "ENDFONT\n", "twice.bdf:37: error: a second glyph for code 65"},
  };
  for (const Case &c : cases) {
    const Outcome r = run({write(c.name + ".bdf", c.text), path(c.name + ".inc")});
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(path(c.name + ".inc"))) << c.name << ": wrote a table";
  }
}

TEST_F(BdfgenTest, RefusesWhatTheTableCannotHold) {
  struct Case {
    std::string name, text;
    std::vector<std::string> options;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"missing", tiny_font(), {"--chars", "65-66"}, "bdfgen: error: U+0042 is not in"},
      {"wide",
       header(2) + glyph("question", 63, 4, "1 1 0 0", {"80"}) +
           glyph("W", 87, 90, "1 1 0 0", {"80"}) + "ENDFONT\n",
       {},
       "bdfgen: error: glyph U+0057 \"W\" is 90 columns wide, more than the panel's 84"},
      {"tall",
       header(1) + glyph("question", 63, 4, "1 50 0 0", std::vector<std::string>(50, "80")) +
           "ENDFONT\n",
       {},
       "bdfgen: error: the font's lines are 51 rows high, more than the panel's 48"},
      {"no_replacement",
       header(1) + glyph("A", 65, 4, "1 1 0 0", {"80"}) + "ENDFONT\n",
       {},
       "bdfgen: error: the replacement glyph U+003F is not among the chosen glyphs"},
      {"bad_set",
       tiny_font(),
       {"--chars", "66-65"},
       "bdfgen: error: the range \"66-65\" runs backwards"},
      {"bad_point",
       tiny_font(),
       {"--chars", "U+110000"},
       "bdfgen: error: \"U+110000\" is not a code point"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = c.options;
    args.push_back(write(c.name + ".bdf", c.text));
    args.push_back(path(c.name + ".inc"));
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(path(c.name + ".inc"))) << c.name << ": wrote a table";
  }
  EXPECT_EQ(run({}).status, 2);
  EXPECT_EQ(run({"--frobnicate", "a", "b"}).status, 2);
  EXPECT_EQ(run({"--name", "3d", write("t.bdf", tiny_font()), path("t.inc")}).status, 2);
}

}  // namespace
}  // namespace pcd8544::test
