// Where drawing lands: quarter turns, XOR mode, the clip window, scrolling
// and an off-screen draw target, each held against the plain drawing it
// changes, over every kind of drawing call.
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "pixel_sets.h"

namespace pcd8544::test {
namespace {

using Buffer = std::array<uint8_t, LCDWIDTH * LCDBANKS>;

Buffer snapshot(const uint8_t *from = pcd8544_buffer) {
  Buffer b;
  std::memcpy(b.data(), from, b.size());
  return b;
}

// Both colours in every byte, so that a write of either shows.
void stripe() {
  for (size_t i = 0; i < sizeof pcd8544_buffer; i++) pcd8544_buffer[i] = i % 2 ? 0x5A : 0xC3;
}

std::string frame_picture(const Buffer &b) {
  return buffer_picture(0, 0, LCDWIDTH, LCDHEIGHT, b.data());
}

// What LCDgetPixel() reads over the turned panel, row by row.
std::string turned_picture() {
  std::string out;
  for (int y = 0; y < LCDheight(); y++) {
    for (int x = 0; x < LCDwidth(); x++) out += LCDgetPixel(x, y) ? '#' : '.';
    out += '\n';
  }
  return out;
}

const uint8_t kStar[] = {20, 2, 26, 20, 8, 8, 32, 8, 14, 20};
const uint8_t kGlyph[] = {0x7F, 0x09, 0x09, 0x01, 0x3C, 0x42, 0x42};  // 7 x 8, an F and a bowl

// One call of every kind, in the first 48 x 48 pixels, with a colour.
struct Call {
  const char *name;
  std::function<void(uint8_t color)> draw;
};
const std::vector<Call> &calls() {
  static const std::vector<Call> all = {
      {"pixel", [](uint8_t c) { LCDsetPixel(3, 40, c); }},
      {"line", [](uint8_t c) { LCDdrawline(0, 47, 40, 3, c); }},
      {"rectangle", [](uint8_t c) { LCDdrawrect(2, 3, 30, 20, c); }},
      {"filled rectangle", [](uint8_t c) { LCDfillrect(10, 6, 20, 30, c); }},
      {"circle", [](uint8_t c) { LCDdrawcircle(24, 24, 20, c); }},
      {"disc", [](uint8_t c) { LCDfillcircle(20, 30, 15, c); }},
      {"horizontal line", [](uint8_t c) { LCDdrawhline(250, 20, 100, c); }},
      {"vertical line", [](uint8_t c) { LCDdrawvline(40, 30, 250, c); }},
      {"triangle", [](uint8_t c) { LCDdrawtriangle(3, 40, 40, 2, 47, 47, c); }},
      {"filled triangle", [](uint8_t c) { LCDfilltriangle(3, 40, 40, 2, 200, 30, c); }},
      {"rounded rectangle", [](uint8_t c) { LCDdrawroundrect(250, 30, 30, 20, 6, c); }},
      {"filled rounded rectangle", [](uint8_t c) { LCDfillroundrect(4, 4, 40, 30, 9, c); }},
      {"ellipse", [](uint8_t c) { LCDdrawellipse(24, 23, 22, 12, c); }},
      {"filled ellipse", [](uint8_t c) { LCDfillellipse(2, 45, 30, 9, c); }},
      {"polygon", [](uint8_t c) { LCDdrawpolygon(kStar, 5, c); }},
      {"filled polygon", [](uint8_t c) { LCDfillpolygon(kStar, 5, c); }},
      {"bitmap", [](uint8_t c) { LCDdrawbitmap(30, 20, kGlyph, 7, 8, c); }},
      {"text",
       [](uint8_t c) {
         LCDsetTextColor(c);
         LCDdrawstring(1, 1, "Ab\nc");
         LCDsetTextColor(1);
       }},
  };
  return all;
}

class CanvasTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    as_after_init();
  }
};

// ---- Rotation -------------------------------------------------------------

// Each quarter turn clockwise takes the turned panel's (0, 0) to the next
// corner of the glass, clockwise from the top left, and swaps its sides.
TEST_F(CanvasTest, EachTurnPutsTheOriginInTheNextCornerClockwise) {
  const struct {
    uint8_t turns, width, height;
    int x, y;  // where (0, 0) lands in the frame buffer
  } cases[] = {
      {0, 84, 48, 0, 0},  {1, 48, 84, 83, 0}, {2, 84, 48, 83, 47},
      {3, 48, 84, 0, 47}, {4, 84, 48, 0, 0},  // taken modulo 4
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "turns " << int(c.turns));
    fill_buffer(0);
    LCDsetRotation(c.turns);
    EXPECT_EQ(LCDwidth(), c.width);
    EXPECT_EQ(LCDheight(), c.height);
    LCDsetPixel(0, 0, 1);
    EXPECT_EQ(dark_pixels(), (std::set<std::pair<int, int>>{{c.x, c.y}}));
    EXPECT_EQ(LCDgetPixel(0, 0), 1);
    // Just past the turned panel's edges nothing is drawn or read.
    LCDsetPixel(c.width, 0, 1);
    LCDsetPixel(0, c.height, 1);
    EXPECT_EQ(dark_pixels().size(), 1u);
    fill_buffer(0xFF);
    EXPECT_EQ(LCDgetPixel(c.width, 0), 0);
    EXPECT_EQ(LCDgetPixel(0, c.height), 0);
  }
}

// A screen drawn in portrait: text wraps at the turned width, and the glass
// holds it turned a quarter clockwise.
TEST_F(CanvasTest, APortraitScreenIsTheGlassTurnedAQuarter) {
  LCDsetRotation(1);
  LCDdrawstring(0, 0, "Portrait");  // eight cells: 48 columns, the whole width
  LCDdrawline(0, 83, 47, 83, 1);
  LCDfillrect(40, 60, 8, 8, 1);
  EXPECT_EQ(text_state().cursor_x, 0);
  EXPECT_EQ(text_state().cursor_y, 8);
  const std::string glass = picture({
      "#............................................................................#######",
      "#...............................................................................#..#",
      "#...............................................................................#..#",
      "#...............................................................................#..#",
      "#................................................................................##.",
      "#...................................................................................",
      "#.............................................................................###...",
      "#............................................................................#...#..",
      "#............................................................................#...#..",
      "#............................................................................#...#..",
      "#.............................................................................###...",
      "#...................................................................................",
      "#............................................................................#####..",
      "#...............................................................................#...",
      "#................................................................................#..",
      "#................................................................................#..",
      "#...............................................................................#...",
      "#...................................................................................",
      "#................................................................................#..",
      "#.............................................................................#####.",
      "#............................................................................#...#..",
      "#............................................................................#...#..",
      "#.............................................................................#.....",
      "#...................................................................................",
      "#............................................................................#####..",
      "#...............................................................................#...",
      "#................................................................................#..",
      "#................................................................................#..",
      "#...............................................................................#...",
      "#...................................................................................",
      "#.............................................................................#.....",
      "#............................................................................#.#.#..",
      "#............................................................................#.#.#..",
      "#............................................................................#.#.#..",
      "#............................................................................####...",
      "#...................................................................................",
      "#...................................................................................",
      "#............................................................................#...#..",
      "#............................................................................#####.#",
      "#............................................................................#......",
      "#...............########............................................................",
      "#...............########............................................................",
      "#...............########.........................................................#..",
      "#...............########......................................................#####.",
      "#...............########.....................................................#...#..",
      "#...............########.....................................................#...#..",
      "#...............########......................................................#.....",
      "#...............########............................................................",
  });
  EXPECT_EQ(buffer_picture(), glass);
}

// Turned by two the frame buffer holds what a panel mounted upside down
// shows of the same drawing unturned; turned by three, what it shows of the
// drawing turned by one. Read back through LCDgetPixel(), every turn gives
// the same picture of the same calls.
TEST_F(CanvasTest, TurnedDrawingsReadBackTheSameAndHalfTurnsAreTheMounting) {
  const auto scene = [] {
    LCDdrawstring(2, 1, "Turn");
    LCDdrawcircle(20, 30, 12, 1);
    LCDfilltriangle(30, 40, 47, 20, 40, 47, 1);
    LCDdrawvline(46, 0, 20, 1);
  };
  std::string read[4];
  Buffer frame[4];
  for (uint8_t t = 0; t < 4; t++) {
    fill_buffer(0);
    LCDsetRotation(t);
    scene();
    frame[t] = snapshot();
    // The part every turn shares, 48 x 48.
    std::string square;
    for (int y = 0; y < 48; y++) {
      for (int x = 0; x < 48; x++) square += LCDgetPixel(x, y) ? '#' : '.';
      square += '\n';
    }
    read[t] = square;
  }
  for (int t = 1; t < 4; t++) EXPECT_EQ(read[t], read[0]) << "turns " << t;
  for (int t = 2; t < 4; t++) {
    // The frame buffer read from its last byte back, each byte upside down.
    Buffer half;
    for (size_t i = 0; i < half.size(); i++) {
      uint8_t b = frame[t - 2][half.size() - 1 - i], r = 0;
      for (int bit = 0; bit < 8; bit++) r |= ((b >> bit) & 1) << (7 - bit);
      half[i] = r;
    }
    EXPECT_EQ(frame_picture(frame[t]), frame_picture(half)) << "turns " << t;
  }
}

// Turning leaves the glass's mounting to LCDsetUpsideDown(): the frame
// buffer keeps its layout, and the rotation resets the clip window.
TEST_F(CanvasTest, TurningResetsTheClipWindow) {
  LCDsetClipWindow(10, 10, 20, 20);
  LCDsetRotation(1);
  LCDfillrect(0, 0, 48, 84, 1);
  EXPECT_EQ(dark_pixels().size(), 84u * 48u);
}

// ---- XOR --------------------------------------------------------------------

// In XOR mode a call flips every pixel it would draw, once, whatever the
// colour: on a clear panel it draws what colour 1 draws, and drawn twice
// it leaves the panel as it was. Text flips its ink only.
TEST_F(CanvasTest, XorFlipsWhatACallDrawsAndTwiceUndoesIt) {
  for (const auto &call : calls()) {
    SCOPED_TRACE(call.name);
    fill_buffer(0);
    call.draw(1);
    const Buffer plain = snapshot();
    for (uint8_t colour : {0, 1, 255}) {
      SCOPED_TRACE(testing::Message() << "colour " << int(colour));
      LCDsetDrawMode(LCD_DRAW_XOR);
      fill_buffer(0);
      call.draw(colour);
      EXPECT_EQ(buffer_picture(), frame_picture(plain));
      stripe();
      const Buffer before = snapshot();
      call.draw(colour);
      Buffer flipped = before;
      for (size_t i = 0; i < flipped.size(); i++) flipped[i] ^= plain[i];
      EXPECT_EQ(buffer_picture(), frame_picture(flipped));
      call.draw(colour);
      EXPECT_EQ(buffer_picture(), frame_picture(before));
      LCDsetDrawMode(LCD_DRAW_NORMAL);
    }
  }
}

TEST_F(CanvasTest, XorTextFlipsItsInkAndLeavesTheCellsBackground) {
  fill_buffer(0xFF);
  LCDsetDrawMode(LCD_DRAW_XOR);
  LCDdrawchar(0, 0, 'T');
  EXPECT_EQ(buffer_picture(0, 0, 8, 9),
            picture({".....###", "##.#####", "##.#####", "##.#####", "##.#####", "##.#####",
                     "##.#####", "########", "########"}));
}

// ---- Clip window --------------------------------------------------------

TEST_F(CanvasTest, AFillOfThePanelFillsTheClipWindowOnly) {
  LCDsetClipWindow(30, 20, 10, 5);  // corners in either order, inclusive
  LCDfillrect(0, 0, 84, 48, 1);
  std::set<std::pair<int, int>> window;
  for (int x = 10; x <= 30; x++)
    for (int y = 5; y <= 20; y++) window.insert({x, y});
  EXPECT_EQ(buffer_picture(), picture_of(window));
  // Corners past the panel are taken as its edge.
  LCDresetClipWindow();
  fill_buffer(0);
  LCDsetClipWindow(70, 40, 200, 255);
  LCDfillrect(0, 0, 84, 48, 1);
  EXPECT_EQ(dark_pixels().size(), 14u * 8u);
  // In turned coordinates.
  LCDresetClipWindow();
  fill_buffer(0);
  LCDsetRotation(1);
  LCDsetClipWindow(0, 0, 9, 1);
  LCDfillrect(0, 0, 48, 84, 1);
  std::set<std::pair<int, int>> turned;
  for (int x = 82; x <= 83; x++)
    for (int y = 0; y <= 9; y++) turned.insert({x, y});
  EXPECT_EQ(buffer_picture(), picture_of(turned));
}

// Every call changes nothing outside the window and, inside it, exactly
// what it changes without one; in XOR mode too.
TEST_F(CanvasTest, NothingOutsideTheClipWindowChanges) {
  for (const bool xor_mode : {false, true}) {
    for (const auto &call : calls()) {
      SCOPED_TRACE(testing::Message() << call.name << (xor_mode ? " in XOR mode" : ""));
      LCDsetDrawMode(xor_mode ? LCD_DRAW_XOR : LCD_DRAW_NORMAL);
      stripe();
      const Buffer before = snapshot();
      call.draw(1);
      const Buffer whole = snapshot();
      stripe();
      LCDsetClipWindow(5, 8, 33, 30);
      call.draw(1);
      LCDresetClipWindow();
      Buffer want = before;
      for (int x = 5; x <= 33; x++)
        for (int y = 8; y <= 30; y++) {
          const size_t i = x + y / 8 * LCDWIDTH;
          const auto bit = static_cast<uint8_t>(1u << y % 8);
          want[i] = static_cast<uint8_t>((want[i] & ~bit) | (whole[i] & bit));
        }
      EXPECT_EQ(buffer_picture(), frame_picture(want));
      LCDsetDrawMode(LCD_DRAW_NORMAL);
    }
  }
}

// ---- Scrolling ----------------------------------------------------------------

TEST_F(CanvasTest, ScrollingMovesTheContentAndClearsWhatItUncovers) {
  const auto scene = [] {
    fill_buffer(0);
    LCDdrawrect(0, 0, 84, 48, 1);
    LCDdrawstring(3, 3, "Scroll");
  };
  const struct {
    int8_t dx, dy;
  } cases[] = {{3, 0}, {-5, 0}, {0, 2}, {0, -9}, {7, 8}, {-84, 0}, {0, 48}, {127, -128}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "by " << int(c.dx) << ", " << int(c.dy));
    scene();
    const Buffer before = snapshot();
    LCDscroll(c.dx, c.dy);
    std::set<std::pair<int, int>> want;
    for (int x = 0; x < LCDWIDTH; x++)
      for (int y = 0; y < LCDHEIGHT; y++) {
        const int sx = x - c.dx, sy = y - c.dy;
        if (sx >= 0 && sx < LCDWIDTH && sy >= 0 && sy < LCDHEIGHT &&
            ((before[sx + sy / 8 * LCDWIDTH] >> sy % 8) & 1))
          want.insert({x, y});
      }
    EXPECT_EQ(buffer_picture(), picture_of(want));
  }
}

// Within a clip window only the window's content moves; turned, the content
// moves right and down as the turned panel has them.
TEST_F(CanvasTest, ScrollingKeepsToTheClipWindowAndTheTurn) {
  fill_buffer(0);
  LCDdrawstring(0, 0, "ab");
  LCDdrawstring(0, 40, "ticker");
  const Buffer before = snapshot();
  LCDsetClipWindow(0, 40, 83, 47);
  LCDscroll(-2, 0);
  LCDresetClipWindow();
  EXPECT_EQ(buffer_picture(0, 0, 84, 40), buffer_picture(0, 0, 84, 40, before.data()));
  EXPECT_EQ(buffer_picture(0, 40, 82, 8), buffer_picture(2, 40, 82, 8, before.data()));
  EXPECT_EQ(buffer_picture(82, 40, 2, 8),
            picture({"..", "..", "..", "..", "..", "..", "..", ".."}));

  LCDsetRotation(1);
  fill_buffer(0);
  LCDdrawstring(0, 0, "Up");
  const std::string drawn = turned_picture();
  LCDscroll(1, 2);
  std::string moved;
  for (int y = 0; y < LCDheight(); y++) {
    for (int x = 0; x < LCDwidth(); x++)
      moved += x >= 1 && y >= 2 && drawn[(y - 2) * (LCDwidth() + 1) + x - 1] == '#' ? '#' : '.';
    moved += '\n';
  }
  EXPECT_EQ(turned_picture(), moved);
}

// ---- Draw target ----------------------------------------------------------------

// Every call draws into the caller's buffer, as it would into the frame
// buffer, and leaves pcd8544_buffer alone; NULL goes back to it.
TEST_F(CanvasTest, ADrawTargetTakesEveryCallAndLeavesTheFrameBufferAlone) {
  Buffer mine;
  for (const auto &call : calls()) {
    SCOPED_TRACE(call.name);
    stripe();
    call.draw(1);
    const Buffer want = snapshot();
    stripe();
    const Buffer frame = snapshot();
    std::memcpy(mine.data(), frame.data(), mine.size());
    LCDsetDrawTarget(mine.data());
    call.draw(1);
    EXPECT_EQ(LCDgetPixel(3, 40), (want[3 + 5 * LCDWIDTH] >> 0) & 1);
    LCDsetDrawTarget(nullptr);
    EXPECT_EQ(frame_picture(mine), frame_picture(want));
    EXPECT_EQ(buffer_picture(), frame_picture(frame));
  }
  // Clearing and scrolling work on the target too.
  fill_buffer(0xFF);
  mine.fill(0xFF);
  LCDsetDrawTarget(mine.data());
  LCDscroll(0, 8);
  EXPECT_EQ(mine[0], 0x00);
  EXPECT_EQ(mine[LCDWIDTH], 0xFF);
  LCDclear();
  LCDsetDrawTarget(nullptr);
  EXPECT_EQ(mine, Buffer{});
  for (uint8_t byte : pcd8544_buffer) ASSERT_EQ(byte, 0xFF);
}

}  // namespace
}  // namespace pcd8544::test
