// The macro player: keys and control records of a macro file fed to the
// keyboard module (loops, pauses, the key wait, the run delay), the stops
// (end of file, Ctrl+End, the error box, another macro), the dialog, the
// function-key macros and the start-up macro.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "automation/error_box.h"
#include "automation/macro.h"
#include "automation/macro_fixture.h"
#include "core/session.h"
#include "core/system_parameters.h"
#include "pc/pc.h"
#include "support/screen.h"
#include "ui/keyboard.h"

namespace {

constexpr uint16_t L = 0xFF01, E = 0xFF02, P = 0xFF03, W = 0xFF04;

struct PlayCase {
  const char* what;
  std::vector<uint16_t> words;
  std::vector<uint16_t> keys;  // what k_getkey returns, before the script's '!'
};

std::vector<uint16_t> repeat(const std::string& text, int times) {
  std::vector<uint16_t> keys;
  for (int i = 0; i < times; ++i) keys.insert(keys.end(), text.begin(), text.end());
  return keys;
}

using MacroPlayer = MacroTest;

TEST_F(MacroPlayer, FeedsTheKeysOfAFileInOrderUntilItsEnd) {
  const std::vector<uint16_t> abbb_twice = [] {
    std::vector<uint16_t> k;
    for (int i = 0; i < 2; ++i) {
      k.push_back('a');
      for (int j = 0; j < 3; ++j) k.push_back('b');
    }
    return k;
  }();
  const PlayCase cases[] = {
      {"plain keys, ordinary and extended", {'x', 0x3B00, 0x000D, 'y'}, {'x', 0x3B00, 0x000D, 'y'}},
      {"0xFF00 and 0xFF05 up are keys", {0xFF00, 0xFF05, 0xFFFF}, {0xFF00, 0xFF05, 0xFFFF}},
      {"loop of three", {L, 0, 3, 'M', E, 0}, repeat("M", 3)},
      {"nested loops", {L, 1, 2, 'a', L, 2, 3, 'b', E, 2, E, 1}, abbb_twice},
      {"loop with keys around it", {'s', L, 9, 2, 'u', 'v', E, 9, 'e'}, {'s', 'u', 'v', 'u', 'v', 'e'}},
      {"loop number out of range is ignored", {L, 12, 5, 'q', E, 12, 'r'}, {'q', 'r'}},
      {"loop end without a start goes on", {'p', E, 4, 'z'}, {'p', 'z'}},
      {"missing operands end the macro", {'k', L, 3}, {'k'}},
  };
  for (const PlayCase& c : cases) {
    SCOPED_TRACE(c.what);
    start("<ticks 2>!");
    // The start-up macro runs a named file without the dialog.
    write_macro("zqauto.mac", c.words);
    run_startup_macro();
    ASSERT_TRUE(macro_playing());
    std::vector<uint16_t> expected = c.keys;
    expected.push_back('!');  // typed once the macro has ended
    EXPECT_EQ(keys_until('!'), expected);
    EXPECT_FALSE(macro_playing());
    EXPECT_STREQ(macro_name(), "zqauto");
  }
}

TEST_F(MacroPlayer, LoopInTheMainMenuTogglesTheActiveMemoryThreeTimes) {
  start("<ticks 3>!");
  write_macro("zqauto.mac", {L, 0, 3, 'M', E, 0});
  run_startup_macro();
  int toggles_seen = 0;
  for (int pass = 0; pass < 3; ++pass) {
    const int before = session.active_memory;
    main_loop_pass();
    toggles_seen += session.active_memory != before;
  }
  EXPECT_EQ(toggles_seen, 3);
  EXPECT_EQ(session.active_memory, 1);
  EXPECT_EQ(k_getkey(), '!');  // the macro has nothing more
}

TEST_F(MacroPlayer, PauseAndRunDelayLetTicksPassBetweenKeys) {
  struct DelayCase {
    const char* what;
    std::vector<uint16_t> words;
    int32_t run_delay;
    uint32_t ticks_between;  // from the first key to the second
  } cases[] = {
      {"pause, top bit ignored: 0x12 ticks", {'a', P, 0x8012, 'b'}, 0, 0x12},
      {"pause of 0x7FFF ticks", {'a', P, 0xFFFF, 'b'}, 0, 0x7FFF},
      {"run delay of 18", {'a', 'b'}, 18, 18},
      {"run delay and pause add up", {'a', P, 5, 'b'}, 7, 12},
      {"no delay", {'a', 'b'}, 0, 0},
  };
  for (const DelayCase& c : cases) {
    SCOPED_TRACE(c.what);
    start("");
    write_macro("zqauto.mac", c.words);
    session.macro_run_delay = c.run_delay;
    run_startup_macro();
    EXPECT_EQ(k_getkey(), 'a');
    const uint32_t first = pc::ticks();
    EXPECT_EQ(k_getkey(), 'b');
    EXPECT_EQ((pc::ticks() + pc::kTicksPerDay - first) % pc::kTicksPerDay, c.ticks_between);
  }
}

TEST_F(MacroPlayer, NegativeRunDelayFromTheSwitchWaitsNothing) {
  // The user's '!' comes 5 ticks on: a delay that never ends would let it
  // overtake the macro's 'b'.
  start("<ticks 5>!");
  write_macro("zqauto.mac", {'a', 'b'});
  session.macro_run_delay = -5;
  run_startup_macro();
  EXPECT_EQ(k_getkey(), 'a');
  const uint32_t first = pc::ticks();
  EXPECT_EQ(k_getkey(), 'b');
  EXPECT_EQ((pc::ticks() + pc::kTicksPerDay - first) % pc::kTicksPerDay, 0u);
  EXPECT_EQ(k_getkey(), '!');
}

TEST_F(MacroPlayer, KeyWaitDropsTheKeyTheUserTypes) {
  start("<ticks 5>z<ticks 1>!");
  write_macro("zqauto.mac", {'a', W, 'b'});
  run_startup_macro();
  EXPECT_EQ(k_getkey(), 'a');
  const uint32_t first = pc::ticks();
  // 'z' answers the wait and is dropped; 'b' follows.
  EXPECT_EQ(k_getkey(), 'b');
  EXPECT_GE((pc::ticks() + pc::kTicksPerDay - first) % pc::kTicksPerDay, 5u);
  EXPECT_EQ(k_getkey(), '!');
}

TEST_F(MacroPlayer, IndicatorShowsWhilePlayingAndCtrlEndStops) {
  start("<ticks 3><C-End>q");
  write_macro("zqauto.mac", {'a', P, 100, 'b'});
  run_startup_macro();
  EXPECT_EQ(k_getkey(), 'a');
  EXPECT_EQ(screen_row(0).substr(74, 6), "<MAC> ");
  // Ctrl+End comes during the pause: the macro stops, 'b' never comes.
  EXPECT_EQ(k_getkey(), 'q');
  EXPECT_FALSE(macro_playing());
  EXPECT_EQ(screen_row(0).substr(74, 5), "     ");
  // The stop took its own hot key away: Ctrl+End is an ordinary key again.
  k_addkey(key::kCtrlEnd);
  EXPECT_EQ(k_getkey(), key::kCtrlEnd);
}

TEST_F(MacroPlayer, ErrorBoxStopsTheMacroSoTheUserAcknowledges) {
  // The macro's own 'a' would acknowledge the box if it still played.
  start("<ticks 4>a<ticks 1>!");
  error_box_hooks.stop_macro = stop_macro;
  write_macro("zqauto.mac", {'x', 'a', 'y'});
  run_startup_macro();
  EXPECT_EQ(k_getkey(), 'x');
  const uint32_t before = pc::ticks();
  report_error(3, "Command not available.");
  EXPECT_FALSE(macro_playing());
  EXPECT_GE((pc::ticks() + pc::kTicksPerDay - before) % pc::kTicksPerDay, 4u);
  EXPECT_EQ(k_getkey(), '!');
  error_box_hooks = ErrorBoxHooks{};
}

TEST_F(MacroPlayer, UsedUpScriptStillEndsWithStatusThreeAfterTheMacro) {
  EXPECT_EXIT(
      {
        start("");
        write_macro("zqauto.mac", {'a'});
        run_startup_macro();
        if (k_getkey() == 'a') k_getkey();  // the macro ends, nothing more may come
        std::_Exit(0);
      },
      testing::ExitedWithCode(3), "");
}

TEST_F(MacroPlayer, MissingFileDoesNothing) {
  start("!");
  run_startup_macro();
  EXPECT_FALSE(macro_playing());
  EXPECT_EQ(k_getkey(), '!');
}

TEST_F(MacroPlayer, StartingAnotherMacroEndsThePlayingOne) {
  start("<ticks 2>!");
  write_macro("zqauto.mac", {'a', 'b', 'c'});
  write_macro("FN02.mac", {'x', 'y'});
  run_startup_macro();
  EXPECT_EQ(k_getkey(), 'a');
  execute_macro(2);
  EXPECT_STREQ(macro_name(), "FN02");
  EXPECT_EQ(keys_until('!'), text_keys("xy!"));
}

TEST_F(MacroPlayer, DialogTakesTheNameAndTheRunDelayAndPlays) {
  // The form starts at the name; Up reaches the run delay.
  start("demo<Up>12<Enter><Enter><ticks 40>!");
  std::filesystem::create_directory("mac");
  std::strcpy(params.macro_path, "mac/");
  write_macro("mac/demo.mac", {'h', 'i'});
  macro_dialog();
  EXPECT_STREQ(macro_name(), "demo");
  EXPECT_EQ(session.macro_run_delay, 12);
  ASSERT_TRUE(macro_playing());
  EXPECT_EQ(keys_until('!'), text_keys("hi!"));
}

// The dialog shows the run delay in effect, and accepting it keeps it.
TEST_F(MacroPlayer, DialogShowsAndKeepsTheRunDelay) {
  for (int32_t delay : {18, 0, 1000, 7}) {
    SCOPED_TRACE(delay);
    start(delay == 7 ? "<Up><dump><Enter><Esc>" : "<dump><Enter><Up><Enter>");
    session.macro_run_delay = delay;
    macro_dialog();
    ASSERT_GE(dumps.size(), 1u);
    EXPECT_NE(dumps[0].find("Rundelay [ 0 - 1000 ] " + std::to_string(delay) + " "), std::string::npos)
        << dumps[0];
    EXPECT_EQ(session.macro_run_delay, delay);
  }
}

TEST_F(MacroPlayer, DialogRunDelayOutOfRangeBecomesOne) {
  start("<Up>5000<Enter><Enter>");
  macro_dialog();  // no file "": nothing plays
  EXPECT_FALSE(macro_playing());
  EXPECT_EQ(session.macro_run_delay, 1);
}

TEST_F(MacroPlayer, DialogProposesTheLastMacroName) {
  start("<Enter>");
  write_macro("ALTFN03.mac", {'k'});
  function_key_macro(0x6A00);  // Alt-F3
  stop_macro();
  macro_dialog();  // Enter keeps the proposed name
  EXPECT_STREQ(macro_name(), "ALTFN03");
  EXPECT_TRUE(macro_playing());
}

TEST_F(MacroPlayer, FunctionKeysRunTheirNamedMacros) {
  struct KeyCase {
    const char* script_key;
    uint16_t code;
    int number;
    const char* file;
  } cases[] = {
      {"<F1>", 0x3B00, 1, "FN01"},           {"<F10>", 0x4400, 10, "FN10"},
      {"<S-F1>", 0x5400, 11, "SHFTFN01"},    {"<S-F10>", 0x5D00, 20, "SHFTFN10"},
      {"<C-F3>", 0x6000, 23, "CTRLFN03"},    {"<C-F10>", 0x6700, 30, "CTRLFN10"},
      {"<A-F3>", 0x6A00, 33, "ALTFN03"},     {"<A-F10>", 0x7100, 40, "ALTFN10"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(function_key_macro_number(c.code), c.number);
    char name[16];
    function_key_macro_name(c.number, name, sizeof name);
    EXPECT_STREQ(name, c.file);
    // Through the hot key, as start-up installs it for all 40 keys.
    start(c.script_key);
    for (int code = 0x3B00; code <= 0x4400; code += 0x100) k_activate(code, function_key_macro, kNoWindow);
    for (int code = 0x5400; code <= 0x7100; code += 0x100) k_activate(code, function_key_macro, kNoWindow);
    write_macro(std::string(c.file) + ".mac", {'k'});
    EXPECT_EQ(k_getkey(), 'k');
    EXPECT_STREQ(macro_name(), c.file);
  }
}

TEST_F(MacroPlayer, FunctionKeyWithoutFileDoesNothingAndIsSwallowedWhilePlaying) {
  start("<F5>!<ticks 2>?");
  k_activate(0x3F00, function_key_macro, kNoWindow);
  k_activate(0x3B00, function_key_macro, kNoWindow);
  EXPECT_EQ(k_getkey(), '!');  // no FN05.mac
  EXPECT_FALSE(macro_playing());
  write_macro("FN01.mac", {'w'});
  write_macro("zqauto.mac", {0x3B00, 'z'});  // the macro presses F1
  run_startup_macro();
  EXPECT_EQ(keys_until('?'), text_keys("z?"));
  EXPECT_STREQ(macro_name(), "zqauto");
}

}  // namespace
