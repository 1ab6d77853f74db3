// The macro recorder: the keys typed between two "SLM" toggles written to
// "learn.mac" without the last three, the 200-key limit, the tones, and
// nothing recorded of what a macro plays or while it plays.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "automation/macro.h"
#include "automation/macro_fixture.h"
#include "core/system_parameters.h"
#include "pc/pc.h"
#include "ui/keyboard.h"

namespace {

using MacroRecorder = MacroTest;

TEST_F(MacroRecorder, WritesTheTypedKeysWithoutTheLastThree) {
  struct RecordCase {
    const char* script;
    std::vector<uint16_t> typed;  // the key codes the script types
  } cases[] = {
      {"", {}},
      {"a", {'a'}},
      {"ab<Enter>", {'a', 'b', 0x000D}},
      {"x<F1>y<Enter>", {'x', 0x3B00, 'y', 0x000D}},
      {"<C-End>q<A-F10>SLM<Enter>", {0x7500, 'q', 0x7100, 'S', 'L', 'M', 0x000D}},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.script);
    start(c.script);
    install_macro_clock_hook();
    const int tones = pc::beep_count();
    toggle_macro_recorder();
    EXPECT_TRUE(macro_learning());
    for (size_t i = 0; i < c.typed.size(); ++i) EXPECT_EQ(k_getkey(), c.typed[i]);
    toggle_macro_recorder();
    EXPECT_FALSE(macro_learning());
    EXPECT_EQ(pc::beep_count(), tones + 2);  // the start and the stop tone
    std::vector<uint16_t> expected = c.typed;
    if (expected.size() > 3) expected.resize(expected.size() - 3);
    ASSERT_TRUE(std::filesystem::exists("learn.mac"));
    EXPECT_EQ(read_words("learn.mac"), expected);
  }
}

TEST_F(MacroRecorder, KeepsOnlyTwoHundredKeysAndOnlyThoseTypedWhileLearning) {
  std::string script = "before";
  std::string during;
  for (int i = 0; i < 205; ++i) during += static_cast<char>('a' + i % 26);
  start(script + during);
  std::filesystem::create_directory("m");
  std::strcpy(params.macro_path, "m/");
  install_macro_clock_hook();
  for (size_t i = 0; i < script.size(); ++i) k_getkey();
  toggle_macro_recorder();
  for (size_t i = 0; i < during.size(); ++i) k_getkey();
  toggle_macro_recorder();
  std::vector<uint16_t> expected(during.begin(), during.begin() + 200 - 3);
  EXPECT_EQ(read_words("m/learn.mac"), expected);
}

TEST_F(MacroRecorder, RecordsNothingAMacroPlaysNorWhileItPlays) {
  // 'u' is typed while the macro pauses; 'v' after it has ended.
  start("<ticks 2>u<ticks 20>v");
  install_macro_clock_hook();
  toggle_macro_recorder();
  write_macro("zqauto.mac", {'p', 0xFF03, 10, 'r'});
  run_startup_macro();
  toggle_macro_recorder();  // refused while a macro plays
  EXPECT_TRUE(macro_learning());
  EXPECT_EQ(keys_until('v'), text_keys("purv"));
  EXPECT_FALSE(macro_playing());
  toggle_macro_recorder();
  // Only 'v' was recorded, and a recording of one key is written whole.
  EXPECT_EQ(read_words("learn.mac"), text_keys("v"));
}

// A learn.mac that cannot be written is error 26 with its path and the
// system's reason; the tone still sounds and the session goes on.
TEST_F(MacroRecorder, UnwritableFileIsToldInAnErrorBoxAndTheToneStillSounds) {
  struct UnwritableCase {
    const char* macro_path;
    const char* reason;
  } cases[] = {
      {"no-such-dir/", "No such file or directory"},
      {"taken/", "Is a directory"},  // taken/learn.mac is a directory
  };
  for (const UnwritableCase& c : cases) {
    SCOPED_TRACE(c.macro_path);
    start("k<dump>an");
    std::filesystem::create_directories("taken/learn.mac");
    std::strcpy(params.macro_path, c.macro_path);
    install_macro_clock_hook();
    toggle_macro_recorder();
    k_getkey();
    const int tones = pc::beep_count();
    toggle_macro_recorder();  // the box is acknowledged with 'a'
    EXPECT_GE(pc::beep_count(), tones + 1);
    EXPECT_FALSE(macro_learning());
    const std::string path = std::string(c.macro_path) + "learn.mac";
    EXPECT_TRUE(dump_contains(0, "Code : #26"));
    EXPECT_TRUE(dump_contains(0, " I/O Error with file '" + path + "' !"));
    EXPECT_TRUE(dump_contains(0, std::string(" ") + c.reason));
    EXPECT_EQ(k_getkey(), 'n');  // the session goes on with the next key
    EXPECT_TRUE(std::filesystem::is_directory("taken/learn.mac"));
  }
}

TEST_F(MacroRecorder, RemovedHookRecordsNothing) {
  start("abcde");
  install_macro_clock_hook();
  toggle_macro_recorder();
  remove_macro_clock_hook();
  for (int i = 0; i < 5; ++i) k_getkey();
  toggle_macro_recorder();
  EXPECT_TRUE(read_words("learn.mac").empty());
}

}  // namespace
