// bdfgen, run as a program on small fonts written here (BDF, gzip-compressed
// BDF, and a TrueType font of square-cut glyphs): the table it makes (glyph
// boxes kept inside their cells, ranges, replacement glyph), the subset it
// writes, and its refusals with their messages and status, nothing written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace pcd8544::test {
namespace {

// A child that did not exit normally gives status -1, so a crash cannot pass for a refusal (1) or
// a usage error (2). Standard output is not captured, only standard error.
struct Outcome {
  int status;
  std::string err;
};

// GoogleTest builds a new fixture object for each test, so each test has its own dir_. Runs within
// one test share that folder, which is why the tests pick file names or subfolders that do not
// collide.
class BdfgenTest : public ::testing::Test {
 protected:
  std::string write(const std::string &name, const std::string &text) const {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is handed to a program. Binary mode matters for the cut gzip stream and the TrueType
    // data.
    std::ofstream(dir_.path(name), std::ios::binary) << text;
    return dir_.path(name);
  }
  // A file that cannot be opened reads as an empty string, not as an error. Callers therefore
  // check the exit status first: two missing tables would otherwise compare as equal.
  static std::string read(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string path(const std::string &name) const { return dir_.path(name); }

  // Runs a shell command line; its exit status.
  static int shell(const std::string &command) {
    // std::system returns a wait status, not the exit code, so it has to be unpacked with the W
    // macros. A failure to start the shell (raw is -1) also ends up as -1.
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  // Each argument is wrapped in single quotes, so spaces and double quotes reach the program
  // unchanged. An argument holding a single quote would end the quoting early and must not be
  // passed.
  Outcome run(const std::vector<std::string> &args) const {
    std::string command = "'" BDFGEN_PATH "'";
    for (const auto &a : args) command += " '" + a + "'";
    // The same file is overwritten by every run, so it has to be read before the next one starts.
    command += " 2>'" + dir_.path("stderr") + "'";
    const int status = shell(command);
    return {status, read(dir_.path("stderr"))};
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
  // Each row is hex with the leftmost pixel in the top bit: 40 is .#.. and A0 is #.#. across a
  // 4-wide box. The j's box runs from x -1 and from y 3 down to -2, while header() declares a
  // descent of 1.
  return header(4) + glyph("space", 32, 4, "4 6 0 -1", {"00", "00", "00", "00", "00", "00"}) +
         glyph("question", 63, 4, "3 5 0 0", {"C0", "20", "40", "00", "40"}) +
         glyph("A", 65, 4, "4 6 0 -1", {"40", "A0", "E0", "A0", "A0", "00"}) +
         glyph("j", 106, 3, "3 6 -1 -2", {"20", "00", "20", "20", "20", "C0"}) + "ENDFONT\n";
}

TEST_F(BdfgenTest, TableKeepsInkInsideItsCells) {
  const std::string bdf = write("tiny.bdf", tiny_font());
  const Outcome r = run({bdf, path("tiny.inc")});
  // Stops the test here, since without a table every search below would fail and hide the real
  // message.
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string table = read(path("tiny.inc"));

  // rfind with position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(
      table.rfind("// GENERATED CODE DO NOT MODIFY: written by tools/bdfgen from tiny.bdf.", 0),
      0u);
  // The descent grows to 2 for the hook: lines are 7 rows, the baseline 5
  // rows down. {offset, advance, x, y, width, height}:
  EXPECT_NE(table.find("{0, 4, 0, 0, 0, 0}, /* 0: U+0020 ' ' */"), std::string::npos) << table;
  // The offset is 0 again because the space before it has no ink and takes no bytes. The five rows
  // of '?' then put 'A' at 5, and its five put 'j' at 10.
  EXPECT_NE(table.find("{0, 4, 0, 0, 3, 5}, /* 1: U+003F '?' */"), std::string::npos) << table;
  // The 4 x 6 box is cut to the 3 x 5 that holds ink, while the advance of 4 stays.
  EXPECT_NE(table.find("{5, 4, 0, 0, 3, 5}, /* 2: U+0041 'A' */"), std::string::npos) << table;
  // j: moved one column right, so its box starts at column 0 and its
  // advance grows from 3 to 4; its top row is row 1.
  EXPECT_NE(table.find("{10, 4, 0, 1, 3, 6}, /* 3: U+006A 'j' */"), std::string::npos) << table;
  EXPECT_NE(table.find("    0x40, /* .#. */\n    0xA0, /* #.# */\n    0xE0, /* ### */"),
            std::string::npos)
      << table;
  // The closing brace in the pattern proves that the hook row is the last byte of the bitmaps.
  EXPECT_NE(table.find("    0xC0, /* ##. */\n};"), std::string::npos) << "j's hook, last\n"
                                                                      << table;
  // A range is first code point, count, index of its first glyph. No two of the four codes are
  // neighbours, so each gets a range of its own.
  EXPECT_NE(
      table.find("{0x0020, 1, 0},\n    {0x003F, 1, 1},\n    {0x0041, 1, 2},\n    {0x006A, 1, 3},"),
      std::string::npos)
      << table;
  // Name, glyphs, ranges, replacement ('?', glyph 1), ascent, descent, height.
  EXPECT_NE(table.find("const pcd8544_font pcd8544_font_tiny = {\n    \"tiny\","),
            std::string::npos);
  // The height 7 is the ascent 5 plus the descent of 2 that the hook forced.
  EXPECT_NE(table.find("    4, 4, 1, 5, 2, 7,\n};"), std::string::npos) << table;
}

TEST_F(BdfgenTest, ChosenCodePointsMakeRangesAndNameTheReplacement) {
  const std::string bdf = write("tiny.bdf", tiny_font());
  // The three code points are written in three notations and out of order; 63 is decimal for
  // U+003F. The table must come out sorted all the same.
  const Outcome r = run({"--chars", "0x20,U+0041,63", "--replacement", "65", "--name", "my_font",
                         bdf, path("out.inc")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string table = read(path("out.inc"));
  // The brace right after the third range shows that 'j' was left out.
  EXPECT_NE(table.find("{0x0020, 1, 0},\n    {0x003F, 1, 1},\n    {0x0041, 1, 2},\n};"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("const pcd8544_font my_font = {"), std::string::npos);
  // Replacement 65 is 'A', glyph index 2. With 'j' not chosen the descent stays 1 and the height
  // is 5 + 1 = 6, so only chosen glyphs shape the line.
  EXPECT_NE(table.find("    3, 3, 2, 5, 1, 6,\n};"), std::string::npos) << "replacement 'A'\n"
                                                                        << table;

  // A run of consecutive code points is one range.
  std::string run_font = header(3);
  for (int c = 'a'; c <= 'c'; c++)
    run_font += glyph(std::string(1, static_cast<char>(c)), c, 4, "1 1 0 0", {"80"});
  // This font has no '?', the default replacement, so one of its own glyphs has to be named.
  const Outcome r2 =
      run({"--replacement", "U+0062", write("abc.bdf", run_font + "ENDFONT\n"), path("abc.inc")});
  ASSERT_EQ(r2.status, 0) << r2.err;
  // One entry covers all three: first code 0x61, count 3, first glyph 0.
  EXPECT_NE(read(path("abc.inc")).find("_ranges[1] = {\n    {0x0061, 3, 0},\n};"),
            std::string::npos);
}

TEST_F(BdfgenTest, SubsetRegeneratesTheSameTable) {
  // The subset must also be called tiny.bdf, because the table's first line names its source file.
  // A folder of its own keeps it from overwriting the original, and lets both tables be called
  // direct.inc.
  std::filesystem::create_directory(path("sub"));
  const std::string bdf = write("tiny.bdf", tiny_font());
  ASSERT_EQ(run({"--chars", "63,65", bdf, path("direct.inc")}).status, 0);
  const Outcome subset = run({"--subset", "--chars", "63,65", bdf, path("sub/tiny.bdf")});
  ASSERT_EQ(subset.status, 0) << subset.err;
  const std::string text = read(path("sub/tiny.bdf"));
  EXPECT_NE(text.find("COPYRIGHT \"Public domain\"\n"), std::string::npos) << "licence kept";
  EXPECT_NE(text.find("CHARS 2\n"), std::string::npos);
  // Glyphs that were not chosen are left out of the subset, and CHARS is rewritten to match what
  // remains.
  EXPECT_EQ(text.find("STARTCHAR j"), std::string::npos);
  // No --chars here: a BDF font is then taken whole, so the subset alone must yield the two
  // glyphs.
  ASSERT_EQ(run({path("sub/tiny.bdf"), path("sub/direct.inc")}).status, 0);
  EXPECT_EQ(read(path("sub/direct.inc")), read(path("direct.inc")));
}

TEST_F(BdfgenTest, RefusesBrokenFontsNamingTheLine) {
  struct Case {
    std::string name, text, message;
  };
  const std::string a = glyph("A", 65, 4, "4 6 0 -1", {"40", "A0", "E0", "A0", "A0", "00"});
  // Each text has one fault, and its message carries the line where the reader meets it. Bitmap
  // rows are padded to whole bytes, so the 10-wide W needs 2 bytes, 4 hex digits, and "FF" is too
  // short.
  const std::vector<Case> cases = {
      {"not_bdf", "P1\n4 4\n", "not_bdf.bdf: error: not a BDF, PCF, TrueType or OpenType font"},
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
    // The case name makes both file names unique, so a table left by one case cannot be mistaken
    // for the output of another.
    const Outcome r = run({write(c.name + ".bdf", c.text), path(c.name + ".inc")});
    EXPECT_EQ(r.status, 1) << c.name;
    // A substring search, so text ahead of the file name does not matter.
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
  // The wide glyph has one column of ink but an advance of 90, so the advance counts towards the
  // width. The tall one stands 50 rows above the baseline, and with the font's descent of 1 that
  // makes 51. U+110000 is one past the last Unicode code point.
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
    // Options go first and the two file names last, in the order input, output.
    std::vector<std::string> args = c.options;
    args.push_back(write(c.name + ".bdf", c.text));
    args.push_back(path(c.name + ".inc"));
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(path(c.name + ".inc"))) << c.name << ": wrote a table";
  }
  // Wrong usage exits with 2, a refused font or character set with 1. No files, an unknown option
  // and a name that starts with a digit all count as usage.
  EXPECT_EQ(run({}).status, 2);
  EXPECT_EQ(run({"--frobnicate", "a", "b"}).status, 2);
  EXPECT_EQ(run({"--name", "3d", write("t.bdf", tiny_font()), path("t.inc")}).status, 2);
}

// Faults FreeType itself reads past (it pads or drops bitmap digits and rows,
// takes CHARS as a hint, keeps 32 bits of an integer), and a table too big
// for the font's 16-bit indices: each is refused with its line, no table.
TEST_F(BdfgenTest, RefusesFontsFreeTypeWouldReadWrongly) {
  struct Case {
    std::string name, text, message;
  };
  const std::string q = glyph("question", 63, 4, "3 2 0 0", {"C0", "20"});
  const auto with_ascent = [&](const std::string &ascent) {
    std::string h = header(1);
    h.replace(h.find("FONT_ASCENT 5"), 13, "FONT_ASCENT " + ascent);
    return h + q + "ENDFONT\n";
  };
  std::string many = header(70'001);
  // The loop includes 70000, which gives the 70001 glyphs that CHARS announces. The count agrees
  // and the codes differ, so the size of the table is left as the reason to refuse.
  for (int c = 0; c <= 70'000; c++)
    many += "STARTCHAR g\nENCODING " + std::to_string(c) +
            "\nDWIDTH 1 0\nBBX 0 0 0 0\nBITMAP\nENDCHAR\n";
  const std::vector<Case> cases = {
      {"bbx_after_bitmap",
       header(1) +
           "STARTCHAR A\nENCODING 65\nDWIDTH 4 0\nBBX 4 2 0 0\nBITMAP\n40\nBBX 40 2 0 0\nA0\n"
           "ENDCHAR\nENDFONT\n",
       "bbx_after_bitmap.bdf:18: error: glyph \"A\" changes its BBX after its BITMAP"},
      {"long_row", header(1) + glyph("A", 65, 4, "4 2 0 0", {"40", "A00"}) + "ENDFONT\n",
       "long_row.bdf:19: error: bitmap row 2 of glyph \"A\" has 3 hex digits, needs 2"},
      {"extra_row", header(1) + glyph("A", 65, 4, "4 2 0 0", {"40", "A0", "E0"}) + "ENDFONT\n",
       "extra_row.bdf:20: error: glyph \"A\" has more bitmap rows than the 2 of its BBX"},
      {"few_rows", header(1) + glyph("A", 65, 4, "4 3 0 0", {"40", "A0"}) + "ENDFONT\n",
       "few_rows.bdf:20: error: glyph \"A\" has 2 bitmap rows, its BBX 3"},
      {"chars_too_many", header(2) + q + "ENDFONT\n",
       "chars_too_many.bdf:11: error: CHARS says 2 glyphs, the file has 1"},
      {"chars_too_few", header(1) + q + glyph("A", 65, 4, "1 1 0 0", {"80"}) + "ENDFONT\n",
       "chars_too_few.bdf:11: error: CHARS says 1 glyphs, the file has 2"},
      {"chars_negative", header(-1) + q + "ENDFONT\n",
       "chars_negative.bdf:11: error: CHARS takes the number of glyphs, not \"-1\""},
      {"ascent_past_32_bits", with_ascent("4294967297"),
       "ascent_past_32_bits.bdf:7: error: FONT_ASCENT 4294967297 is out of range (-1000 to 1000)"},
      {"ascent_overflows", with_ascent("2147483647"),
       "ascent_overflows.bdf:7: error: FONT_ASCENT 2147483647 is out of range (-1000 to 1000)"},
      // FreeType reads on to ENDPROPERTIES, past the first font's end, and
      // reads an indented row as blank.
      {"properties_unclosed",
       [&] {
         std::string h = header(1);
         h.erase(h.find("ENDPROPERTIES\n"), 14);
         return h + q + "ENDFONT\n" + header(1) + q + "ENDFONT\n";
       }(),
       "properties_unclosed.bdf:10: error: CHARS among the properties: ENDPROPERTIES is missing"},
      {"after_endfont", header(1) + q + "ENDFONT\n" + q,
       "after_endfont.bdf:22: error: text after ENDFONT"},
      {"indented_row", header(1) + glyph("A", 65, 4, "4 2 0 0", {"40", " A0"}) + "ENDFONT\n",
       "indented_row.bdf:19: error: the line starts with a space"},
      {"other_encoding_collides",
       header(2) + q +
           "STARTCHAR X\nENCODING -1 63\nDWIDTH 4 0\nBBX 1 1 0 0\nBITMAP\n80\nENDCHAR\n" +
           "ENDFONT\n",
       "other_encoding_collides.bdf:27: error: a second glyph for code 63"},
      {"many", many + "ENDFONT\n",
       "many.bdf: error: 70001 glyphs, more than a table holds (65535)"},
  };
  for (const Case &c : cases) {
    const Outcome r = run({write(c.name + ".bdf", c.text), path(c.name + ".inc")});
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    // The first newline must be the last character, so the message is exactly one line. An empty
    // text would satisfy this too, as both sides become npos, but it fails the message check
    // above.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.name << ": one line\n" << r.err;
    EXPECT_FALSE(std::filesystem::exists(path(c.name + ".inc"))) << c.name << ": wrote a table";
  }
}

// A glyph name is the font's text, not code: it reaches the table only as a
// comment of letters, digits and . _ + -, and the table compiles as C++ and
// as C into nothing but the font. The C name must be one too.
TEST_F(BdfgenTest, NamesReachTheTableOnlyAsSafeText) {
  // As a raw comment this name would close the comment and the array, define a variable, and open
  // a new array and comment to swallow the rest.
  const std::string hostile = "A */ }; int injected_by_glyph_name = 42; static int x[] = { /*";
  const std::string bdf =
      write("hostile.bdf", header(2) + glyph("question", 63, 4, "1 1 0 0", {"80"}) +
                               glyph(hostile, 65, 4, "1 1 0 0", {"80"}) + "ENDFONT\n");
  ASSERT_EQ(run({bdf, path("hostile.inc")}).status, 0);
  const std::string table = read(path("hostile.inc"));
  // Each character outside the allowed set becomes one underscore: the seven between "A" and "int"
  // give seven underscores.
  EXPECT_NE(
      table.find(
          "/* U+0041 'A' A_______int_injected_by_glyph_name___42__static_int_x_________: 1 x 1"),
      std::string::npos)
      << table;
  // Defining the variable again compiles only if the table did not.
  write("user.cpp", "#include \"PCD8544.h\"\n#include \"" + path("hostile.inc") +
                        "\"\nint injected_by_glyph_name = 1;\n"
                        "const pcd8544_font *font(void) { return &pcd8544_font_hostile; }\n");
  // The -x option overrides the .cpp ending, so the same file is checked once as C++ and once as
  // C. font() refers to the table by its generated name and type, so a change in either fails
  // here.
  for (const std::string compiler : {"'" CXX_COMPILER "' -x c++", "'" C_COMPILER "' -x c"})
    EXPECT_EQ(shell(compiler + " -fsyntax-only -Wall -Werror -I'" DRIVER_DIR "' '" +
                    path("user.cpp") + "'"),
              0)
        << compiler << "\n"
        << table;

  const std::string tiny = write("tiny.bdf", tiny_font());
  // A keyword of C and C++, one of C++ only, an operator spelled as a word, a leading digit, a
  // hyphen, and a reserved double underscore.
  for (const std::string name : {"int", "class", "and", "3d", "my-font", "__x"}) {
    const Outcome r = run({"--name", name, tiny, path("named.inc")});
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_EQ(r.err.rfind("bdfgen: error: \"" + name + "\" is ", 0), 0u) << r.err;
    EXPECT_FALSE(std::filesystem::exists(path("named.inc"))) << name;
  }
  // The file's own name becomes the font's name, a string: kept a string.
  ASSERT_EQ(run({"--name", "quoted", tiny, path("a\"b.inc")}).status, 0);
  // The quote is written as the octal escape \042. An octal escape ends after three digits,
  // whereas a hex one would take the following b as a further digit.
  EXPECT_NE(read(path("a\"b.inc")).find("    \"a\\042b\", quoted_bitmaps,"), std::string::npos);
}

TEST_F(BdfgenTest, ReadsGzipCompressedFonts) {
  const std::string bdf = write("tiny.bdf", tiny_font());
  ASSERT_EQ(shell("gzip -c '" + bdf + "' >'" + path("tiny.bdf.gz") + "'"), 0);
  // Both tables have to be called tiny.inc, since the font's name comes from the output file.
  std::filesystem::create_directory(path("plain"));
  ASSERT_EQ(run({bdf, path("plain/tiny.inc")}).status, 0);
  const Outcome r = run({path("tiny.bdf.gz"), path("tiny.inc")});
  ASSERT_EQ(r.status, 0) << r.err;
  // The same table but for the file it names.
  const std::string plain = read(path("plain/tiny.inc")), packed = read(path("tiny.inc"));
  EXPECT_NE(packed.find("from tiny.bdf.gz.\n"), std::string::npos);
  // Compares from the first newline on, which drops the one line that names the source file.
  EXPECT_EQ(packed.substr(packed.find('\n')), plain.substr(plain.find('\n')));
  // A cut-off stream is refused.
  const std::string whole = read(path("tiny.bdf.gz"));
  // Half of the stream keeps the gzip header but loses the end of the data, so the damage shows
  // only while unpacking.
  const Outcome cut =
      run({write("cut.bdf.gz", whole.substr(0, whole.size() / 2)), path("cut.inc")});
  EXPECT_EQ(cut.status, 1);
  EXPECT_NE(cut.err.find("cut.bdf.gz: error: the gzip-compressed data is damaged"),
            std::string::npos)
      << cut.err;
  EXPECT_FALSE(std::filesystem::exists(path("cut.inc")));
}

// A TrueType font written here: 1000 units per em, so 100 units a pixel at
// 10 pixels per em; glyphs cut along those lines come out exactly.
class TrueType {
 public:
  // Coordinates are in font units with y pointing up. A contour running counter-clockwise inside a
  // clockwise one cuts a hole.
  struct Glyph {
    uint16_t code, advance;
    std::vector<std::vector<std::pair<int16_t, int16_t>>> contours;  // clockwise: ink
  };
  // Glyph outlines are written first, because loca needs their offsets. The directory comes last,
  // because it needs the size of every finished table. Glyphs must be passed in ascending code
  // order and within the limits stated in maxp.
  static std::string font(const std::vector<Glyph> &glyphs) {
    std::string glyf, loca, hmtx;
    const auto glyph_data = [](const Glyph &g) {
      std::string d;
      // A glyph without contours takes no bytes. Its two neighbouring loca entries are then equal,
      // which marks it as empty.
      if (g.contours.empty()) return d;
      // Starts at the opposite extremes, so the first point replaces all four.
      int16_t x0 = 32767, y0 = 32767, x1 = -32768, y1 = -32768;
      for (const auto &c : g.contours)
        for (const auto &[x, y] : c) {
          x0 = std::min(x0, x);
          y0 = std::min(y0, y);
          x1 = std::max(x1, x);
          y1 = std::max(y1, y);
        }
      put16(d, g.contours.size());
      for (int v : {x0, y0, x1, y1}) put16(d, v);
      int points = 0;
      // Stores the index of each contour's last point, counted through the glyph: the ring's two
      // squares of 4 points give 3 and 7.
      for (const auto &c : g.contours) put16(d, (points += static_cast<int>(c.size())) - 1);
      put16(d, 0);               // no instructions
      d.append(points, '\x01');  // every point on the curve, both deltas words
      for (int axis = 0; axis < 2; axis++) {
        // All x deltas come first, then all y deltas. The previous value carries over from one
        // contour to the next: the ring's inner square starts at x 100 after 400, so its first
        // delta is -300.
        int last = 0;
        for (const auto &c : g.contours)
          for (const auto &p : c) {
            const int v = axis == 0 ? p.first : p.second;
            put16(d, v - last);
            last = v;
          }
      }
      // loca stores offsets divided by two, so every glyph must have an even length.
      if (d.size() % 2) d += '\0';
      return d;
    };
    // Glyph 0 is the one shown for unmapped codes, so the caller's glyph i gets index i + 1.
    std::vector<Glyph> all = {{0, 500, {}}};  // .notdef
    all.insert(all.end(), glyphs.begin(), glyphs.end());
    for (const Glyph &g : all) {
      put16(loca, glyf.size() / 2);
      glyf += glyph_data(g);
      put16(hmtx, g.advance);
      put16(hmtx, 0);
    }
    // One entry more than there are glyphs: it marks where the last one ends.
    put16(loca, glyf.size() / 2);
    const auto n = static_cast<uint16_t>(all.size());

    std::string head;
    for (uint32_t v : {0x10000u, 0x10000u, 0u, 0x5F0F3CF5u}) put32(head, v);
    put16(head, 0x000B);  // baseline at 0, integer pixels per em
    put16(head, 1000);
    head.append(16, '\0');  // created, modified
    // The second value from the end selects the short loca format and must match the halved
    // offsets written above.
    for (int v : {0, -200, 1000, 1000, 0, 8, 2, 0, 0}) put16(head, v);
    std::string hhea;
    put32(hhea, 0x10000);
    // At 1000 units per em, 800 and -200 give an ascent of 8 and a descent of 2 pixels at size 10.
    // The count n that follows gives every glyph its own advance in hmtx.
    for (int v : {800, -200, 0, 1000, 0, 0, 1000, 1, 0, 0, 0, 0, 0, 0, 0}) put16(hhea, v);
    put16(hhea, n);
    std::string maxp;
    put32(maxp, 0x10000);
    put16(maxp, n);
    // The first two values promise at most 64 points and 8 contours per glyph.
    for (int v : {64, 8, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}) put16(maxp, v);
    // cmap: a format 4 table of one-code segments, then the closing 0xFFFF.
    std::string cmap;
    for (int v : {0, 1, 3, 1}) put16(cmap, v);
    put32(cmap, 12);
    const int segments = static_cast<int>(glyphs.size()) + 1;
    put16(cmap, 4);
    // 16 bytes of fixed fields plus four 2-byte values per segment: two glyphs make three segments
    // and 40 bytes.
    put16(cmap, 16 + 8 * segments);
    put16(cmap, 0);
    put16(cmap, 2 * segments);
    // Finds the largest power of two not above the segment count. For 3 segments range is 2 and
    // selector 1, so the search fields become 4, 1 and 2.
    int range = 1, selector = 0;
    while (range * 2 <= segments) range *= 2, selector++;
    for (int v : {2 * range, selector, 2 * segments - 2 * range}) put16(cmap, v);
    // End codes come before start codes. They are equal here because each segment covers one code.
    for (const Glyph &g : glyphs) put16(cmap, g.code);
    put16(cmap, 0xFFFF);
    put16(cmap, 0);
    for (const Glyph &g : glyphs) put16(cmap, g.code);
    put16(cmap, 0xFFFF);
    // The glyph index is the code plus this delta, modulo 65536. 'L' is 76 and glyph 1, so its
    // delta is -75; put16 keeps the low 16 bits, so the wrap-around does no harm.
    for (size_t i = 0; i < glyphs.size(); i++) put16(cmap, i + 1 - glyphs[i].code);
    // 0xFFFF + 1 wraps to 0, which sends the closing segment to glyph 0.
    put16(cmap, 1);
    for (int i = 0; i < segments; i++) put16(cmap, 0);

    // Sorted by tag, as the font directory requires.
    const std::vector<std::pair<std::string, std::string>> tables = {
        {"cmap", cmap}, {"glyf", glyf}, {"head", head}, {"hhea", hhea},
        {"hmtx", hmtx}, {"loca", loca}, {"maxp", maxp}};
    std::string out;
    put32(out, 0x10000);
    // Table count and search fields for 7 tables: 4 is the largest power of two, so 4 * 16 = 64,
    // log2 is 2, and 7 * 16 - 64 = 48. Adding a table means changing all of these that depend on
    // it.
    for (int v : {7, 64, 2, 48}) put16(out, v);
    size_t offset = 12 + 16 * tables.size();
    std::string data;
    for (const auto &[tag, body] : tables) {
      out += tag;
      put32(out, 0);
      // Read before the body is appended, so it is where this table starts, counted from the start
      // of the file.
      put32(out, offset + data.size());
      put32(out, body.size());
      data += body;
      // Pads to a multiple of four; the outer modulo turns a pad of 4 into 0. The directory entry
      // above keeps the unpadded length.
      data.append((4 - data.size() % 4) % 4, '\0');
    }
    return out + data;
  }

 private:
  // High byte first, as TrueType wants. Only the low 16 bits are kept, so negative values come out
  // in two's complement: -200 becomes FF 38.
  static void put16(std::string &s, long v) {
    s += static_cast<char>(v >> 8 & 0xFF);
    s += static_cast<char>(v & 0xFF);
  }
  static void put32(std::string &s, unsigned long v) {
    put16(s, static_cast<long>(v >> 16));
    put16(s, static_cast<long>(v & 0xFFFF));
  }
};

TEST_F(BdfgenTest, RendersATrueTypeFontAtItsSize) {
  // An L, 5 x 7 pixels, and a ring of 4 x 4; the font's ascent is 8 pixels
  // and its descent 2.
  const std::string ttf =
      write("square.ttf",
            TrueType::font(
                {{'L', 600, {{{0, 0}, {0, 700}, {100, 700}, {100, 100}, {500, 100}, {500, 0}}}},
                 {'o',
                  500,
                  {{{0, 0}, {0, 400}, {400, 400}, {400, 0}},
                   {{100, 100}, {300, 100}, {300, 300}, {100, 300}}}}}));
  const Outcome r =
      run({"--size", "10", "--chars", "76,111", "--replacement", "76", ttf, path("square.inc")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string table = read(path("square.inc"));
  // With an ascent of 8, the 7-row L starts at row 1 and the 4-row ring at row 4. The two 0x90
  // rows show the hole left by the inner contour.
  EXPECT_NE(table.find("/* U+004C 'L': 5 x 7 at 0,1, advance 6 */\n"
                       "    0x80, /* #.... */\n"
                       "    0x80, /* #.... */\n"
                       "    0x80, /* #.... */\n"
                       "    0x80, /* #.... */\n"
                       "    0x80, /* #.... */\n"
                       "    0x80, /* #.... */\n"
                       "    0xF8, /* ##### */\n"
                       "    /* U+006F 'o': 4 x 4 at 0,4, advance 5 */\n"
                       "    0xF0, /* #### */\n"
                       "    0x90, /* #..# */\n"
                       "    0x90, /* #..# */\n"
                       "    0xF0, /* #### */\n"),
            std::string::npos)
      << table;
  // Codes 76 and 111 are apart, so there are two ranges; the replacement 'L' is glyph 0.
  EXPECT_NE(table.find("    2, 2, 0, 8, 2, 10,\n};"), std::string::npos) << table;

  // Twice the size, twice the pixels: the ring's wall is 2 thick.
  ASSERT_EQ(
      run({"--size", "20", "--chars", "111", "--replacement", "111", ttf, path("big.inc")}).status,
      0);
  // At 20 pixels per em a pixel is 50 units: the 400-unit ring is 8 wide, and its top row is the
  // ascent 16 minus 8.
  EXPECT_NE(read(path("big.inc"))
                .find("/* U+006F 'o': 8 x 8 at 0,8, advance 10 */\n"
                      "    0xFF, /* ######## */\n"
                      "    0xFF, /* ######## */\n"
                      "    0xC3, /* ##....## */\n"),
            std::string::npos)
      << read(path("big.inc"));

  // Scalable fonts need a size; bitmap fonts have theirs; --subset is BDF's.
  const std::vector<std::pair<std::vector<std::string>, std::string>> refusals = {
      {{ttf, path("x.inc")},
       "square.ttf: error: a scalable font: give its size in pixels with --size"},
      {{"--size", "10", write("tiny.bdf", tiny_font()), path("x.inc")},
       "tiny.bdf: error: a bitmap font has its own size; --size is for scalable fonts"},
      {{"--subset", "--size", "10", "--chars", "76", ttf, path("x.inc")},
       "square.ttf: error: --subset copies from a BDF font; this is not one"},
      {{"--size", "10", ttf, path("x.inc")}, "bdfgen: error: U+0020 is not in"},
  };
  // These are refusals with status 1, not usage errors. The last case gives no --chars and fails
  // on U+0020, so a scalable font is not taken whole the way a BDF font is.
  for (const auto &[args, message] : refusals) {
    const Outcome refused = run(args);
    EXPECT_EQ(refused.status, 1) << message;
    EXPECT_NE(refused.err.find(message), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(path("x.inc"))) << message;
  }
}

}  // namespace
}  // namespace pcd8544::test
