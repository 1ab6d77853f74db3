// The keyboard module: the ring of 64 keys, ungetkey, hot keys (consumed keys,
// the newest entry first, the busy guard, window-bound entries, a handler that
// removes its own entry), the activation count, the idle source and its guard,
// the keystroke count, flush and readraw.
#include <gtest/gtest.h>

#include <vector>

#include "pc/pc.h"
#include "ui/keyboard.h"
#include "ui/window.h"

namespace {

std::vector<uint16_t> handled;  // keys the hot-key handlers saw, in order
std::vector<int> handler_ids;   // which handler saw them
std::vector<uint16_t> nested;   // keys read inside a handler

void handler_a(uint16_t k) {
  handled.push_back(k);
  handler_ids.push_back(1);
}
void handler_b(uint16_t k) {
  handled.push_back(k);
  handler_ids.push_back(2);
}
void handler_reading_a_key(uint16_t k) {
  handled.push_back(k);
  nested.push_back(k_getkey());
}
void handler_removing_itself(uint16_t k) {
  handled.push_back(k);
  EXPECT_EQ(k_deactivate(k, kNoWindow), 0);
}

class KeyboardTest : public ::testing::Test {
 protected:
  void start(const char* script) {
    pc::start_headless(script);
    pc::set_video_mode(3);
    w_reset();
    k_reset();
  }
  void SetUp() override {
    start("");
    handled.clear();
    handler_ids.clear();
    nested.clear();
  }
  void TearDown() override {
    w_reset();
    k_reset();
  }
};

TEST_F(KeyboardTest, RingHolds64KeysInOrder) {
  for (int i = 0; i < 64; ++i) ASSERT_EQ(k_addkey(static_cast<uint16_t>(0x100 * i + 'A')), 0) << i;
  for (int i = 0; i < 64; ++i) EXPECT_EQ(k_getkey(), 0x100 * i + 'A') << i;
  // The indices wrap: the ring takes another 64 after being emptied.
  for (int i = 0; i < 64; ++i) ASSERT_EQ(k_addkey(static_cast<uint16_t>(i + 1)), 0);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(k_getkey(), i + 1);
}

TEST_F(KeyboardTest, The65thKeyIsRefusedWithError37) {
  // The first key answers the error box, which reads from the same buffer.
  k_addkey('r');
  for (int i = 1; i < 64; ++i) k_addkey(static_cast<uint16_t>(1000 + i));
  EXPECT_EQ(k_addkey(0x4444), -1);
  EXPECT_EQ(w_last_error(), 37);
  EXPECT_EQ(w_failing_function(), 150);
  for (int i = 1; i < 64; ++i) EXPECT_EQ(k_getkey(), 1000 + i) << i;
  EXPECT_EQ(k_poll(), 0);  // 0x4444 was not stored
}

TEST_F(KeyboardTest, UngetkeyPutsAKeyInFront) {
  k_ungetkey('x');
  EXPECT_EQ(k_getkey(), 'x');
  k_addkey('b');
  k_addkey('c');
  k_ungetkey('a');
  EXPECT_EQ(k_getkey(), 'a');
  EXPECT_EQ(k_getkey(), 'b');
  EXPECT_EQ(k_getkey(), 'c');
}

TEST_F(KeyboardTest, UngetkeyFillsTheLast63WithOneMore) {
  for (int i = 0; i < 63; ++i) k_addkey(static_cast<uint16_t>(2000 + i));
  ASSERT_EQ(k_ungetkey('r'), 0);  // the buffer is full now; 'r' is read first
  EXPECT_EQ(k_addkey('z'), -1);   // ... by the error box of this refusal
  EXPECT_EQ(w_last_error(), 37);
  for (int i = 0; i < 63; ++i) EXPECT_EQ(k_getkey(), 2000 + i) << i;
  k_addkey('r');
  for (int i = 0; i < 63; ++i) k_addkey(static_cast<uint16_t>(i + 1));
  EXPECT_EQ(k_ungetkey('q'), -1);
  EXPECT_EQ(w_failing_function(), 96);
}

TEST_F(KeyboardTest, HotKeyIsConsumedAndTheCallerNeverSeesIt) {
  start("<F1>a<F1>");
  ASSERT_EQ(k_activate(key::kF1, handler_a, kNoWindow), 0);
  EXPECT_EQ(k_getkey(), 'a');
  EXPECT_EQ(handled, std::vector<uint16_t>{key::kF1});
  // Buffered keys go through the hot keys as well.
  k_addkey(key::kF1);
  k_addkey('b');
  EXPECT_EQ(k_getkey(), 'b');
  EXPECT_EQ(handled, (std::vector<uint16_t>{key::kF1, key::kF1}));
  EXPECT_EQ(k_keystrokes(), 2);  // keys from the PC only
}

TEST_F(KeyboardTest, ActivationCountGatesTheHotKeys) {
  start("<F1><F1>x");
  k_activate(key::kF1, handler_a, kNoWindow);
  k_activate(-1, nullptr, kNoWindow);
  k_activate(-1, nullptr, kNoWindow);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(k_deactivate(-1, kNoWindow), 0);
  EXPECT_EQ(k_getkey(), key::kF1);  // count 0: an ordinary key
  EXPECT_TRUE(handled.empty());
  k_activate(-1, nullptr, kNoWindow);
  EXPECT_EQ(k_getkey(), 'x');  // the second F1 was consumed again
  EXPECT_EQ(handled.size(), 1u);
}

TEST_F(KeyboardTest, NewestEntryOfAKeyWins) {
  k_activate(key::kF1, handler_a, kNoWindow);
  k_activate(key::kF10, handler_a, kNoWindow);
  k_activate(key::kF1, handler_b, kNoWindow);
  k_addkey(key::kF1);
  k_addkey(key::kF10);
  k_addkey('.');
  EXPECT_EQ(k_getkey(), '.');
  EXPECT_EQ(handler_ids, (std::vector<int>{2, 1}));
  // Removing the newer one brings the older back.
  ASSERT_EQ(k_deactivate(key::kF1, kNoWindow), 0);
  k_addkey(key::kF1);
  k_addkey('.');
  EXPECT_EQ(k_getkey(), '.');
  EXPECT_EQ(handler_ids, (std::vector<int>{2, 1, 1}));
}

TEST_F(KeyboardTest, DeactivateErrors) {
  k_activate(key::kF1, handler_a, kNoWindow);
  struct Case { int key; WindowHandle window; } cases[] = {
      {key::kF10, kNoWindow},  // no entry for the key
      {key::kF1, 12345},       // the key, but not for that window
      {0x3A00, kNoWindow},     // below every entry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    k_addkey('r');
    EXPECT_EQ(k_deactivate(c.key, c.window), -1);
    EXPECT_EQ(w_last_error(), 38);
    EXPECT_EQ(w_failing_function(), 149);
  }
  k_addkey(key::kF1);
  k_addkey('.');
  EXPECT_EQ(k_getkey(), '.');
  EXPECT_EQ(handled.size(), 1u);  // the F1 entry survived
}

TEST_F(KeyboardTest, ActivateErrors) {
  k_addkey('r');
  EXPECT_EQ(k_activate(key::kF1, nullptr, kNoWindow), -1);
  EXPECT_EQ(w_last_error(), 1);
  EXPECT_EQ(w_failing_function(), 148);
  k_addkey('r');
  EXPECT_EQ(k_activate(key::kF1, handler_a, 9999), -1);
  EXPECT_EQ(w_last_error(), 8);
  k_addkey(key::kF1);
  k_addkey('.');
  EXPECT_EQ(k_getkey(), key::kF1);  // nothing was installed
}

TEST_F(KeyboardTest, BusyEntryLetsItsKeyThroughToItsOwnHandler) {
  start("<F1><F1>x");
  k_activate(key::kF1, handler_reading_a_key, kNoWindow);
  EXPECT_EQ(k_getkey(), 'x');
  EXPECT_EQ(handled, std::vector<uint16_t>{key::kF1});
  EXPECT_EQ(nested, std::vector<uint16_t>{key::kF1});
}

TEST_F(KeyboardTest, HandlerMayRemoveItsOwnEntry) {
  start("<F1><F1>");
  k_activate(key::kF1, handler_removing_itself, kNoWindow);
  EXPECT_EQ(k_getkey(), key::kF1);  // the second F1 finds no entry
  EXPECT_EQ(handled, std::vector<uint16_t>{key::kF1});
  k_addkey('r');
  EXPECT_EQ(k_deactivate(key::kF1, kNoWindow), -1);  // really gone
}

TEST_F(KeyboardTest, WindowBoundEntryAppliesOnlyWhileItsWindowIsCurrent) {
  const WindowHandle a = w_open(5, 5, 10, 3);
  k_activate(key::kF1, handler_a, a);
  k_addkey(key::kF1);
  k_addkey('.');
  EXPECT_EQ(k_getkey(), '.');
  EXPECT_EQ(handled.size(), 1u);
  const WindowHandle b = w_open(30, 5, 10, 3);
  k_addkey(key::kF1);
  EXPECT_EQ(k_getkey(), key::kF1);
  EXPECT_EQ(handled.size(), 1u);
  w_close(b);
  k_addkey(key::kF1);
  k_addkey('.');
  EXPECT_EQ(k_getkey(), '.');
  EXPECT_EQ(handled.size(), 2u);
  EXPECT_EQ(k_deactivate(key::kF1, a), 0);
}

int idle_calls = 0;
int32_t idle_keystrokes = -1;
void idle_feeding_a_key(int32_t keystrokes, int32_t) {
  ++idle_calls;
  idle_keystrokes = keystrokes;
  EXPECT_EQ(k_poll(), 0);  // re-entered poll finds nothing and must not call us again
  if (idle_calls == 3) k_addkey('m');
}

TEST_F(KeyboardTest, IdleSourceFeedsKeysWhileWaiting) {
  start("ab");
  idle_calls = 0;
  k_setidle(idle_feeding_a_key);
  EXPECT_EQ(k_getkey(), 'a');
  EXPECT_EQ(k_getkey(), 'b');
  EXPECT_EQ(idle_calls, 0);  // typed keys come first
  const uint32_t before = pc::ticks();
  EXPECT_EQ(k_getkey(), 'm');
  EXPECT_EQ(idle_calls, 3);
  EXPECT_EQ(idle_keystrokes, 2);
  EXPECT_EQ(pc::ticks() - before, 2u);  // one tick waited after each empty call
  k_setidle(nullptr);
}

int safe_points = 0;
void count_safe_point() { ++safe_points; }

TEST_F(KeyboardTest, SafePointRunsOncePerGetkey) {
  safe_points = 0;
  start("xy");
  k_set_safe_point(count_safe_point);
  k_getkey();
  k_getkey();
  EXPECT_EQ(safe_points, 2);
}

TEST_F(KeyboardTest, PollLeavesTheKeyAndDropsConsumedOnes) {
  start("z");
  k_activate(key::kF1, handler_a, kNoWindow);
  k_addkey(key::kF1);
  k_addkey('q');
  EXPECT_EQ(k_poll(), 1);
  EXPECT_EQ(handled.size(), 1u);
  EXPECT_EQ(k_poll(), 1);  // 'q' is still there
  EXPECT_EQ(k_getkey(), 'q');
  EXPECT_EQ(k_poll(), 1);  // 'z' from the PC is now buffered
  EXPECT_EQ(k_keystrokes(), 1);
  EXPECT_EQ(k_getkey(), 'z');
}

TEST_F(KeyboardTest, FlushDiscardsBufferedKeys) {
  start("c");
  k_addkey('a');
  k_addkey('b');
  k_flush();
  EXPECT_EQ(k_getkey(), 'c');
}

TEST_F(KeyboardTest, ReadrawBypassesBufferAndHotKeys) {
  start("<F1>");
  k_activate(key::kF1, handler_a, kNoWindow);
  k_addkey('a');
  EXPECT_EQ(k_readraw(), key::kF1);
  EXPECT_TRUE(handled.empty());
  EXPECT_EQ(k_getkey(), 'a');
}

TEST(KeyConversion, OnlyLettersAreUpperCased) {
  struct Case { uint16_t in, out; } cases[] = {
      {'a', 'A'}, {'z', 'Z'}, {'m', 'M'}, {'A', 'A'}, {'`', '`'}, {'{', '{'},
      {'1', '1'}, {0x84, 0x84}, {key::kF1, key::kF1}, {0x6100, 0x6100},
  };
  for (const Case& c : cases) EXPECT_EQ(to_upper_key(c.in), c.out) << c.in;
}

}  // namespace
