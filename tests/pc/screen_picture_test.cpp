// Pictures of the screen: the console fonts read as PSF 1 and 2 and turned into
// code page 437, and the PNG that <png FILE> writes, read back and compared
// with the raster and the text layer (graphics) or with the cells (text).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pc/bitmap_font.h"
#include "pc/graphics.h"
#include "pc/png_file.h"
#include "pc/screen_picture.h"

namespace {

// A PSF 1 font of two glyphs, with a Unicode table.
std::vector<uint8_t> psf1_font() {
  // Magic, mode byte and glyph size. Mode 0x02 announces a Unicode table after 256 glyphs, and the
  // 4 is both the bytes in a glyph and its height, as PSF 1 rows are one byte wide.
  std::vector<uint8_t> b = {0x36, 0x04, 0x02, 4};
  for (int i = 0; i < 256; ++i)
    for (int y = 0; y < 4; ++y) b.push_back(uint8_t(i == 1 ? 0x80 >> y : i == 2 ? 0xFF : 0));
  // Table entries are 16-bit values, low byte first, and 0xFFFF closes each glyph's list, the
  // empty ones too. 0xFFFE opens a sequence of combined characters, here A with an acute accent.
  for (int i = 0; i < 256; ++i) {
    auto add = [&](uint16_t v) { b.push_back(uint8_t(v & 0xFF)), b.push_back(uint8_t(v >> 8)); };
    if (i == 1) add(0x2592), add(0x00E9);          // ▒ and é on glyph 1
    if (i == 2) add(0xFFFE), add(0x0041), add(0x0301);  // only a sequence: no single character
    add(0xFFFF);
  }
  return b;
}

// Each glyph is filled with its own number, so a byte read from a bitmap tells which glyph it came
// from. The arguments go in unchecked, which lets the broken fonts be made here as well.
std::vector<uint8_t> psf2_font(uint32_t width, uint32_t height, uint32_t count, bool table) {
  std::vector<uint8_t> b = {0x72, 0xB5, 0x4A, 0x86};
  auto le = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  // Rows are padded to whole bytes: width 8 takes one, width 200 takes 25 and width 0 none.
  const uint32_t row = (width + 7) / 8;
  // Seven fields of four bytes follow the magic, which makes the 32 given as the header size. The
  // third field is the flag for the Unicode table.
  le(0), le(32), le(table ? 1 : 0), le(count), le(row * height), le(height), le(width);
  for (uint32_t g = 0; g < count; ++g)
    for (uint32_t i = 0; i < row * height; ++i) b.push_back(uint8_t(g));
  if (table)
    for (uint32_t g = 0; g < count; ++g) {
      // PSF 2 keeps its table in UTF-8 and closes each list with the single byte 0xFF, which
      // cannot occur in UTF-8.
      if (g == 3) b.insert(b.end(), {0xE2, 0x95, 0x90});  // ═
      b.push_back(0xFF);
    }
  return b;
}

TEST(ScreenPicture, PsfFontsAreReadWithTheirCharacters) {
  pc::PsfFont f;
  std::string error;
  ASSERT_TRUE(pc::parse_psf(psf1_font(), &f, &error)) << error;
  EXPECT_EQ(f.height, 4);
  ASSERT_EQ(f.characters.size(), 256u);
  EXPECT_EQ(f.characters[1], (std::vector<char32_t>{0x2592, 0x00E9}));
  EXPECT_TRUE(f.characters[2].empty());
  // Glyph 1 is a diagonal, so its row 2 is 0x80 >> 2 = 0x20.
  EXPECT_EQ(f.bitmaps[1 * 4 + 2], 0x20);

  ASSERT_TRUE(pc::parse_psf(psf2_font(8, 16, 5, true), &f, &error)) << error;
  EXPECT_EQ(f.width, 8);
  EXPECT_EQ(f.height, 16);
  EXPECT_EQ(f.characters[3], std::vector<char32_t>{0x2550});
  EXPECT_EQ(f.bitmaps[3 * 16], 3);

  struct Broken {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> cut = psf1_font();
  // 100 bytes hold the 4-byte heading and only 24 of the 256 glyphs.
  cut.resize(100);
  std::vector<uint8_t> cut2 = psf2_font(8, 16, 5, true);
  // This keeps the header and four of the five glyphs, and drops the table with the last one.
  cut2.resize(32 + 16 * 4);
  std::vector<uint8_t> heading = psf2_font(8, 8, 1, false);
  heading.resize(20);
  const Broken broken[] = {
      {"empty", {}},
      {"no magic", {1, 2, 3, 4, 5, 6}},
      {"psf1 cut in its glyphs", cut},
      {"psf2 cut in its glyphs", cut2},
      {"psf2 of width 0", psf2_font(0, 16, 5, false)},
      {"psf2 of a huge glyph", psf2_font(200, 16, 5, false)},
      {"psf2 heading cut short", heading},
  };
  for (const Broken& b : broken) EXPECT_FALSE(pc::parse_psf(b.bytes, &f, &error)) << b.what;
}

TEST(ScreenPicture, ConsoleFontsGiveEveryCodePage437Glyph) {
  for (int height : {8, 14, 16}) {
    const pc::BitmapFont* font = pc::cp437_font(height);
    ASSERT_NE(font, nullptr) << "console-setup-linux's fonts are missing";
    EXPECT_EQ(font->height, height);
    EXPECT_LE(font->missing, 8) << height;
    auto lit = [&](uint8_t code) {
      int n = 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < 8; ++x) n += font->pixel(code, x, y);
      return n;
    };
    EXPECT_EQ(lit(' '), 0);
    EXPECT_EQ(lit(0), 0);
    EXPECT_EQ(lit(0xDB), 8 * height);  // the full block
    for (uint8_t code : {uint8_t('A'), uint8_t('0'), uint8_t(0xC4), uint8_t(0xE4), uint8_t(0x82)})
      EXPECT_GT(lit(code), 4) << height << " " << int(code);
    // One byte a row makes a glyph height bytes long. The comparison catches a font in which
    // different codes lead to the same glyph.
    EXPECT_NE(std::vector<uint8_t>(font->glyph('A'), font->glyph('A') + height),
              std::vector<uint8_t>(font->glyph('B'), font->glyph('B') + height));
  }
}

class PngPicture : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it chose over the Xs, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/corvane-picture-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    // The order matters: rmdir takes only an empty directory, so the picture goes first. The
    // result is ignored because a test may have written none.
    std::remove((dir_ + "/shot.png").c_str());
    ASSERT_EQ(chdir("/"), 0);
    rmdir(dir_.c_str());
    pc::reset();
  }
  std::string dir_;
};

// <png FILE> writes when the program next asks for a key, relative to the
// working directory; graphics at the raster's size, its texts in the font of
// its cell height.
TEST_F(PngPicture, AGraphIsItsRasterInItsPaletteWithItsTextsInTheFont) {
  struct Case {
    int mode, rows, width, height, cell;
  };
  // The cell height is the raster height over the rows: 480 / 30 = 16, 480 / 60 = 8 and 350 / 25 =
  // 14.
  for (const Case& c : {Case{18, 30, 640, 480, 16}, Case{18, 60, 640, 480, 8}, Case{16, 25, 640, 350, 14}}) {
    SCOPED_TRACE(c.rows);
    pc::start_headless("<png shot.png>x");
    ASSERT_NE(pc::g_set_mode_rows(c.mode, c.rows), 0);
    // Palette values hold six bits a component with blue highest, so 0x2A0000 becomes the RGB
    // colour 0x0000AA and 0x153F15 becomes 0x55FF55.
    pc::g_remap_palette(0, 0x2A0000);
    pc::g_remap_palette(2, 0x153F15);
    pc::g_drawing_colour(2);
    pc::g_move_to(0, 0);
    pc::g_line_to(c.width - 1, c.height - 1);
    // This pixel lies in the bottom row away from the diagonal, so a picture turned upside down or
    // short of its last row fails the check at the end.
    pc::g_set_pixel(5, c.height - 1);
    pc::g_text_colour(2);
    pc::g_set_text_position(2, 3);
    pc::g_text_output("0.250 \xE4");
    uint16_t key = 0;
    ASSERT_TRUE(pc::poll_key(&key));
    pc::Picture p;
    ASSERT_TRUE(pc::read_png("shot.png", &p));
    ASSERT_EQ(p.width, c.width);
    ASSERT_EQ(p.height, c.height);
    const pc::BitmapFont* font = pc::cp437_font(c.cell);
    ASSERT_NE(font, nullptr);
    const uint8_t* pixels = pc::g_pixels();
    const pc::Cell* layer = pc::g_text_layer();
    const uint32_t blue = 0x0000AA, green = 0x55FF55;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const pc::Cell cell = layer[(y / c.cell) * 80 + x / 8];
        uint32_t want;
        // A text cell hides the raster under it completely: where its glyph is blank the
        // background is expected, even if the diagonal passes there.
        if (cell.ch != 0) want = font->pixel(cell.ch, x % 8, y % c.cell) ? green : blue;
        else want = pixels[y * c.width + x] == 2 ? green : blue;
        ASSERT_EQ(p.at(x, y), want) << x << "," << y;
      }
    EXPECT_EQ(p.at(5, c.height - 1), green);
  }
}

TEST_F(PngPicture, TextModeIsDrawnInCellsOf8By16) {
  pc::start_headless("<png shot.png>x");
  pc::set_video_mode(3);
  pc::Cell* page = pc::text_page(0);
  // The low half of the attribute is the foreground and the high half the background: 0x1E is
  // colour 14 on colour 1.
  page[0] = {'A', 0x1E};            // yellow on blue
  page[1] = {0xC4, 0x4F};           // a frame line, white on red
  // The last cell of the 80 x 25 page, so its glyph must end exactly at pixel 639, 399.
  page[24 * 80 + 79] = {'Z', 0x07};
  uint16_t key = 0;
  ASSERT_TRUE(pc::poll_key(&key));
  pc::Picture p;
  ASSERT_TRUE(pc::read_png("shot.png", &p));
  ASSERT_EQ(p.width, 640);
  ASSERT_EQ(p.height, 400);
  const pc::BitmapFont* font = pc::cp437_font(16);
  struct Cell {
    int row, column;
    uint8_t ch;
    uint32_t fg, bg;
  };
  for (const Cell& c : {Cell{0, 0, 'A', 0xFFFF55, 0x0000AA}, Cell{0, 1, 0xC4, 0xFFFFFF, 0xAA0000},
                        Cell{24, 79, 'Z', 0xAAAAAA, 0}, Cell{10, 10, ' ', 0xAAAAAA, 0}})
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x)
        ASSERT_EQ(p.at(c.column * 8 + x, c.row * 16 + y), font->pixel(c.ch, x, y) ? c.fg : c.bg)
            << c.row << "," << c.column << " at " << x << "," << y;
}

TEST_F(PngPicture, AFileThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
  pc::start_headless("<png no/such/dir/shot.png>x");
  pc::set_video_mode(3);
  testing::internal::CaptureStderr();
  uint16_t key = 0;
  // An ASSERT here would return early and leave stderr captured for the tests that follow.
  EXPECT_TRUE(pc::poll_key(&key));
  EXPECT_EQ(key, 'x');
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write the picture 'no/such/dir/shot.png'"),
            std::string::npos);
}

}  // namespace
