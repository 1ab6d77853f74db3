// Key scripts: names, characters, dumps and ticks become the right items.
#include "pc/headless/key_script.h"

#include <gtest/gtest.h>

namespace {

using pc::ScriptItem;

// An item that is no key comes back as 0xFFFFFFFF, which no 16-bit key code can equal, so a stray
// dump or tick fails the comparison instead of vanishing from the list.
std::vector<uint32_t> keys_of(const std::string& script) {
  std::vector<ScriptItem> items;
  std::string error;
  EXPECT_TRUE(pc::parse_key_script(script, &items, &error)) << error;
  std::vector<uint32_t> keys;
  for (const auto& item : items) keys.push_back(item.kind == ScriptItem::kKey ? item.value : 0xFFFFFFFF);
  return keys;
}

TEST(KeyScript, NamedKeysGiveTheirPcCodes) {
  // Keys without a character carry their scan code in the high byte and zero in the low one (Up is
  // 0x48, so 0x4800). Control letters count from 1, so C-Z is 26. The name lt exists because a
  // bare < opens a name.
  struct Case { const char* name; uint32_t code; } cases[] = {
      {"Enter", 0x0D}, {"Esc", 0x1B}, {"Tab", 0x09}, {"S-Tab", 0x0F00}, {"BS", 0x08},
      {"Space", 0x20}, {"Up", 0x4800}, {"Down", 0x5000}, {"Left", 0x4B00}, {"Right", 0x4D00},
      {"Home", 0x4700}, {"End", 0x4F00}, {"PgUp", 0x4900}, {"PgDn", 0x5100}, {"Ins", 0x5200},
      {"Del", 0x5300}, {"C-Left", 0x7300}, {"C-Right", 0x7400}, {"C-Up", 0x8D00},
      {"C-Down", 0x9100}, {"C-Home", 0x7700}, {"C-End", 0x7500}, {"C-PgUp", 0x8400},
      {"C-PgDn", 0x7600}, {"F1", 0x3B00}, {"F10", 0x4400}, {"S-F1", 0x5400}, {"S-F10", 0x5D00},
      {"C-F1", 0x5E00}, {"C-F10", 0x6700}, {"A-F1", 0x6800}, {"A-F10", 0x7100}, {"C-A", 1},
      {"C-Z", 26}, {"0x4800", 0x4800}, {"0xffff", 0xFFFF}, {"lt", '<'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keys_of(std::string("<") + c.name + ">"), std::vector<uint32_t>{c.code});
  }
}

TEST(KeyScript, CharactersLineEndsAndCodePage) {
  // Line ends are ignored; a non-ASCII character is taken as its code page 437 code.
  EXPECT_EQ(keys_of("GS\nq\r\n"), (std::vector<uint32_t>{'G', 'S', 'q'}));
  // The two bytes are the UTF-8 form of U+03A3 and must give one key, not two.
  EXPECT_EQ(keys_of("\xCE\xA3"), std::vector<uint32_t>{0xE4});  // the sigma
}

TEST(KeyScript, DumpsAndTicksAreItemsOfTheirOwn) {
  std::vector<ScriptItem> items;
  std::string error;
  ASSERT_TRUE(pc::parse_key_script("a<dump><ticks 18>b", &items, &error));
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[1].kind, ScriptItem::kDump);
  EXPECT_EQ(items[2].kind, ScriptItem::kTicks);
  EXPECT_EQ(items[2].value, 18u);

  // The bounds themselves are taken: no ticks, one whole day, one to four hex digits.
  ASSERT_TRUE(pc::parse_key_script("<ticks 0><ticks 1573040><ticks 00000001><0x1><0XaB><0xFFFF>", &items, &error))
      << error;
  // The vector still held four items from the first script, so a count of six also shows that a
  // parse replaces what was there.
  ASSERT_EQ(items.size(), 6u);
  const uint32_t values[] = {0, 1573040, 1, 1, 0xAB, 0xFFFF};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(items[i].value, values[i]) << i;
}

TEST(KeyScript, MistakesAreRefusedWithAReason) {
  // Several entries sit just past an accepted one: 1573041 is one tick over the day, 0x00001 has
  // five digits though its value is small, and C-a differs from C-A only in case. 4294967296 is
  // 2^32, which would wrap to 0 in 32 bits.
  for (const char* bad : {"<Nokey>", "<F11>", "<0x10000>", "<ticks x>", "abc<Enter", "<C-a>",
                          // Numbers: digits only, within their range.
                          "<ticks 4294967296>", "<ticks 1573041>", "<ticks >", "<ticks -1>",
                          "<ticks +5>", "<ticks 1 >", "<ticks  1>", "<ticks 0x10>", "<ticks 99999999>",
                          "<0x>", "<0x12345>", "<0x00001>", "<0x+FF>", "<0x-1>", "<0x 1>", "<0x0x1>",
                          "<0xG>", "<0x1 >", "<F+1>", "<S-F 2>", "<F010>"}) {
    std::vector<ScriptItem> items;
    std::string error;
    EXPECT_FALSE(pc::parse_key_script(bad, &items, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

}  // namespace
