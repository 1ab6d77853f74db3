// The window backend in-process under an Xvfb of its own: what the window shows
// (read back from the X server) against the PC screen's picture in the same
// font, scaled by the largest whole factor and centred, also after the user
// resizes it; the cursor and blinking; keys from SDL events; closing the window;
// the mouse driver moving and limiting the real pointer; tones on SDL's disk
// audio; and the clock of CORVANE_TIME.
#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "pc/graphics.h"
#include "pc/pc.h"
#include "pc/png_file.h"
#include "pc/window/window_backend.h"
#include "pc/window/window_frame.h"
#include "support/x_display.h"

namespace {

class WindowBackendTest : public XDisplayTest {
 protected:
  void SetUp() override {
    XDisplayTest::SetUp();
    if (IsSkipped()) return;
    unsetenv("CORVANE_TIME");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    open_window();
  }
  void TearDown() override {
    pc::start_headless("");  // the window goes with its backend
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("CORVANE_TIME");
  }

  void open_window() {
    pc::start_headless("");
    ASSERT_TRUE(pc::start_window()) << SDL_GetError();
    pc::set_video_mode(3);
    ASSERT_TRUE(eventually([&] { return (window_ = x_.find_window("Corvane")) != 0; })) << "no window appeared";
  }

  // Polls, letting the window handle its events meanwhile, until `ok` holds;
  // false after five seconds.
  bool eventually(const std::function<bool()>& ok) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!ok()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pc::present();
      pc::wait_for_input(false);
    }
    return true;
  }

  // The PC screen as the headless pictures show it.
  pc::Picture screen_picture() {
    const std::string path = std::filesystem::temp_directory_path() / ("corvane-window-" + std::to_string(getpid()) + ".png");
    pc::Picture picture;
    EXPECT_TRUE(pc::save_screen_picture(path.c_str()));
    EXPECT_TRUE(pc::read_png(path, &picture));
    std::filesystem::remove(path);
    return picture;
  }

  // Pixels of `expected` the window does not show where its placement puts them.
  int differences(const pc::Picture& expected, std::string* first, pc::window::Placement* placed = nullptr) {
    const pc::Picture shot = x_.screenshot(window_);
    if (shot.width == 0) {
      *first = "no screenshot";
      return -1;
    }
    const pc::window::Placement at = pc::window::place_picture(expected.width, expected.height, shot.width, shot.height);
    if (placed) *placed = at;
    return differing_pixels(expected, shot, at.factor, at.x, at.y, first);
  }

  bool shows(const pc::Picture& expected, std::string* first) { return differences(expected, first) == 0; }

  // Every character in every attribute, blinking off, the cursor hidden.
  void fill_text_screen() {
    pc::set_blink(false);
    pc::Cell* cells = pc::text_page(0);
    for (int i = 0; i < pc::kTextColumns * pc::kTextRows; ++i) cells[i] = {uint8_t(i), uint8_t(i / 7)};
    pc::set_cursor_shape(0x20, 0);
  }

  void push_key(SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod, const char* text = nullptr) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(pc::window::current_window());
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
    if (!text) return;
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    t.text.windowID = e.key.windowID;
    std::snprintf(t.text.text, sizeof t.text.text, "%s", text);
    SDL_PushEvent(&t);
  }

  std::vector<uint16_t> keys_typed() {
    std::vector<uint16_t> keys;
    uint16_t k;
    while (pc::poll_key(&k)) keys.push_back(k);
    return keys;
  }

  unsigned long window_ = 0;
};

TEST_F(WindowBackendTest, TheTextScreenIsItsPictureScaledByTheLargestWholeFactor) {
  fill_text_screen();
  const pc::Picture expected = screen_picture();
  ASSERT_EQ(expected.width, 640);
  ASSERT_EQ(expected.height, 400);
  std::string first;
  pc::window::Placement at{};
  EXPECT_TRUE(eventually([&] { return differences(expected, &first, &at) == 0; })) << first;
  EXPECT_EQ(at.factor, 2);  // 1280 x 800 on the display of 1280 x 1024
}

TEST_F(WindowBackendTest, AResizedWindowTakesTheFactorThatFitsAndCentresTheScreen) {
  fill_text_screen();
  const pc::Picture expected = screen_picture();
  struct Size {
    int width, height, factor, x, y;
  } sizes[] = {{1000, 700, 1, 180, 150}, {1280, 1000, 2, 0, 100}, {1280, 800, 2, 0, 0}};
  for (const Size& s : sizes) {
    x_.resize_window(window_, s.width, s.height);
    std::string first;
    pc::window::Placement at{};
    EXPECT_TRUE(eventually([&] {
      const pc::Picture shot = x_.screenshot(window_);
      return shot.width == s.width && shot.height == s.height && differences(expected, &first, &at) == 0;
    })) << s.width << "x" << s.height << ": " << first;
    EXPECT_EQ(at.factor, s.factor);
    EXPECT_EQ(at.x, s.x);
    EXPECT_EQ(at.y, s.y);
  }
  // The size the user gave stays when a graph of another height comes.
  ASSERT_NE(pc::g_set_mode_rows(18, 30), 0);
  const pc::Picture graph = screen_picture();
  std::string first;
  pc::window::Placement at{};
  EXPECT_TRUE(eventually([&] { return differences(graph, &first, &at) == 0; })) << first;
  EXPECT_EQ(x_.screenshot(window_).height, 800);
  EXPECT_EQ(at.factor, 1);
  EXPECT_EQ(at.y, 160);
  pc::g_set_mode(-1);
}

TEST_F(WindowBackendTest, GraphicsModesShowTheirRasterAtItsOwnSizeWithTheirTexts) {
  struct Mode {
    int mode, rows, width, height;
  } modes[] = {{18, 30, 640, 480}, {16, 25, 640, 350}, {18, 60, 640, 480}};
  for (const Mode& m : modes) {
    ASSERT_NE(pc::g_set_mode_rows(m.mode, m.rows), 0);
    for (int c = 1; c < 16; ++c) {
      pc::g_drawing_colour(c);
      pc::g_move_to(10 * c, 0);
      pc::g_line_to(639 - 10 * c, m.height - 1);
    }
    pc::g_remap_palette(0, 0x2A0000);  // entry 0 dark blue
    pc::g_text_colour(14);
    pc::g_set_text_position(2, 3);
    pc::g_text_output("Corvane \xE4 graph");
    const pc::Picture expected = screen_picture();
    ASSERT_EQ(expected.width, m.width);
    ASSERT_EQ(expected.height, m.height);
    std::string first;
    pc::window::Placement at{};
    EXPECT_TRUE(eventually([&] { return differences(expected, &first, &at) == 0; }))
        << "mode " << m.mode << " with " << m.rows << " rows: " << first;
    EXPECT_EQ(at.factor, 2) << "the window keeps its factor for the new size";
  }
  pc::g_set_mode(-1);
}

TEST_F(WindowBackendTest, TheCursorAndBlinkingCharactersBlink) {
  pc::set_blink(true);
  pc::Cell* cells = pc::text_page(0);
  cells[2 * 80 + 2] = {0xDB, 0x8E};  // a blinking yellow block
  cells[10 * 80 + 20] = {' ', 0x1F};
  pc::set_cursor(0, 10, 20);
  pc::set_cursor_shape(0, 7);  // the block
  auto pixel = [&](int column, int row, int x, int y) {
    const pc::Picture shot = x_.screenshot(window_);
    const int px = (column * 8 + x) * 2, py = (row * 16 + y) * 2;
    return shot.width > px && shot.height > py ? shot.at(px, py) : 0xFFFFFFFFu;
  };
  EXPECT_TRUE(eventually([&] { return pixel(20, 10, 4, 2) == 0xFFFFFF; })) << "the cursor never lit";
  EXPECT_TRUE(eventually([&] { return pixel(20, 10, 4, 2) == 0x0000AA; })) << "the cursor never went dark";
  EXPECT_TRUE(eventually([&] { return pixel(2, 2, 4, 8) == 0xFFFF55; })) << "the character never showed";
  EXPECT_TRUE(eventually([&] { return pixel(2, 2, 4, 8) == 0x000000; })) << "the character never blinked";
  // The underline shape covers the cell's bottom only.
  pc::set_cursor_shape(6, 7);
  EXPECT_TRUE(eventually([&] { return pixel(20, 10, 4, 13) == 0xFFFFFF && pixel(20, 10, 4, 2) == 0x0000AA; }));
}

TEST_F(WindowBackendTest, KeyEventsGiveThePcCodesAndTextIsTakenOnce) {
  push_key(SDLK_a, SDL_SCANCODE_A, KMOD_NUM, "a");
  push_key(SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT, "A");
  push_key(SDLK_F1, SDL_SCANCODE_F1, KMOD_LSHIFT);
  push_key(SDLK_a, SDL_SCANCODE_A, KMOD_LALT, "a");  // Alt-A, not an 'a' besides
  push_key(SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL);
  push_key(0xE9, SDL_SCANCODE_2, 0, "\xC3\xA9");  // é of a French layout
  push_key(SDLK_KP_4, SDL_SCANCODE_KP_4, KMOD_NUM, "4");
  push_key(SDLK_KP_4, SDL_SCANCODE_KP_4, 0);
  push_key(SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LCTRL);
  EXPECT_EQ(keys_typed(), (std::vector<uint16_t>{'a', 'A', 0x5400, 0x1E00, 0x0003, 0x82, '4', 0x4B00, 0x7300}));
}

TEST_F(WindowBackendTest, ClosingTheWindowTypesTheCloseKeysOrBeeps) {
  static const uint16_t kExit[] = {'Q', 'P', 'R', 0};
  pc::set_close_keys(kExit);
  x_.close_window(window_);
  std::vector<uint16_t> keys;
  EXPECT_TRUE(eventually([&] {
    for (uint16_t k : keys_typed()) keys.push_back(k);
    return keys.size() >= 3;
  }));
  EXPECT_EQ(keys, (std::vector<uint16_t>{'Q', 'P', 'R'}));
  pc::set_close_keys(nullptr);
  const int beeps = pc::beep_count();
  x_.close_window(window_);
  EXPECT_TRUE(eventually([&] { return pc::beep_count() > beeps; }));
  EXPECT_TRUE(keys_typed().empty());
  EXPECT_NE(x_.find_window("Corvane"), 0u) << "the window stays open";
}

TEST_F(WindowBackendTest, TheMouseDriverMovesLimitsShowsAndReadsTheRealPointer) {
  ASSERT_NE(pc::g_set_mode_rows(18, 30), 0);
  ASSERT_TRUE(pc::mouse_present());
  ASSERT_EQ(pc::mouse_reset(), 2);
  pc::present();
  ASSERT_TRUE(eventually([&] { return x_.screenshot(window_).height == 960; }));
  auto pointer_at = [&](int px, int py) {
    int x, y;
    return x_.pointer(window_, &x, &y) && x / 2 == px && y / 2 == py;
  };
  auto driver_at = [&](int px, int py) {
    int x, y, buttons;
    pc::mouse_read(&x, &y, &buttons);
    return x == px && y == py;
  };
  // Set position moves the pointer the user holds.
  pc::mouse_set_position(100, 60);
  EXPECT_TRUE(eventually([&] { return pointer_at(100, 60); }));
  // The user's pointer moves the driver's.
  x_.move_pointer(window_, 2 * 300 + 1, 2 * 200 + 1);
  EXPECT_TRUE(eventually([&] { return driver_at(300, 200); }));
  // Limits keep both inside, also when the user pushes beyond them.
  pc::mouse_set_limits(50, 150, 40, 80);
  EXPECT_TRUE(driver_at(150, 80));
  EXPECT_TRUE(eventually([&] { return pointer_at(150, 80); }));
  x_.move_pointer(window_, 2 * 10, 2 * 10);
  EXPECT_TRUE(eventually([&] { return driver_at(50, 40) && pointer_at(50, 40); }));
  // The pointer shows while the visibility counter is 0.
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  pc::mouse_show();
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  pc::mouse_hide();
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

TEST_F(WindowBackendTest, AClickIsKeptUntilItHasBeenReadOnce) {
  ASSERT_NE(pc::g_set_mode_rows(18, 30), 0);
  ASSERT_EQ(pc::mouse_reset(), 2);
  pc::present();
  ASSERT_TRUE(eventually([&] { return x_.screenshot(window_).height == 960; }));
  // The user's pointer is put where the clicks are, so that its motion agrees.
  x_.move_pointer(window_, 2 * 320, 2 * 100);
  ASSERT_TRUE(eventually([&] {
    int x, y, buttons;
    pc::mouse_read(&x, &y, &buttons);
    return x == 320 && y == 100;
  }));
  for (int button : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT}) {
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.button.windowID = SDL_GetWindowID(pc::window::current_window());
      e.button.button = Uint8(button);
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = 2 * 320;
      e.button.y = 2 * 100;
      SDL_PushEvent(&e);
    }
    keys_typed();  // the events are taken in; the button is up again
    int x, y, buttons;
    pc::mouse_read(&x, &y, &buttons);
    EXPECT_EQ(buttons, button == SDL_BUTTON_LEFT ? 1 : 2);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 100);
    pc::mouse_read(&x, &y, &buttons);
    EXPECT_EQ(buttons, 0) << "read once, the click is gone";
  }
}

// Reads the 16-bit samples SDL's disk driver wrote.
std::vector<int16_t> samples_in(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

TEST_F(WindowBackendTest, ATonePlaysASquareWaveOfItsFrequencyAndDuration) {
  const std::string path = std::filesystem::temp_directory_path() / ("corvane-tone-" + std::to_string(getpid()) + ".raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  open_window();
  const uint32_t before = pc::ticks();
  pc::tone(440, 9);  // half a second
  EXPECT_GE(pc::ticks() - before, 9u) << "the tone lasts its duration";
  EXPECT_EQ(pc::beep_count(), 1);
  const int rate = 44100;
  std::vector<int16_t> samples;
  size_t start = 0, end = 0;
  // The device writes as it plays: wait for the tone and the silence after it.
  EXPECT_TRUE(eventually([&] {
    samples = samples_in(path);
    start = 0;
    while (start < samples.size() && samples[start] == 0) ++start;
    end = start;
    while (end < samples.size() && samples[end] != 0) ++end;
    return end > start && end < samples.size();
  })) << "no tone reached the audio device";
  pc::start_headless("");
  std::filesystem::remove(path);
  const double seconds = double(end - start) / rate;
  EXPECT_NEAR(seconds, 9 / pc::kTicksPerSecond, 0.002);
  int changes = 0;
  for (size_t i = start + 1; i < end; ++i) changes += (samples[i] > 0) != (samples[i - 1] > 0);
  EXPECT_NEAR((changes + 1) / 2.0 / seconds, 440, 3);
  for (size_t i = start; i < end; ++i) ASSERT_EQ(std::abs(samples[i]), std::abs(samples[start])) << "a square wave";
}

TEST_F(WindowBackendTest, WithoutAnAudioDeviceTonesStillLastAndNothingFails) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  open_window();
  const uint32_t before = pc::ticks();
  pc::tone(880, 3);
  pc::beep();
  EXPECT_GE(pc::ticks() - before, 3u);
  EXPECT_EQ(pc::beep_count(), 2);
}

TEST_F(WindowBackendTest, CorvaneTimeStartsAClockThatMovesOnlyByTheWaits) {
  setenv("CORVANE_TIME", "2026-12-22 13:00:00", 1);
  open_window();
  const pc::DateTime t = pc::now();
  EXPECT_EQ(t.year, 2026);
  EXPECT_EQ(t.hour, 13);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 0);
  const uint32_t start = pc::ticks();
  EXPECT_EQ(start, uint32_t(13 * 3600 * pc::kTicksPerSecond));
  pc::wait_for_input(false);  // waiting for a key leaves the clock alone
  EXPECT_EQ(pc::ticks(), start);
  pc::sleep_ticks(19);
  EXPECT_EQ(pc::ticks(), start + 19);
  EXPECT_EQ(pc::now().second, 1);
}

}  // namespace
