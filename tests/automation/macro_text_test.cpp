// Macro text: what each written form compiles to, byte-exact round trips for
// every key word and for any file (damaged ones too), the refusals with their
// line numbers, and the warnings for what the player ignores.
#include "automation/macro_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string words(std::initializer_list<uint16_t> list) {
  std::string bytes;
  for (uint16_t w : list) {
    bytes.push_back(static_cast<char>(w & 0xFF));
    bytes.push_back(static_cast<char>(w >> 8));
  }
  return bytes;
}

std::string compiled(const std::string& text) {
  MacroCompilation result;
  EXPECT_TRUE(compile_macro_text(text, &result)) << text << ": " << result.error;
  return result.bytes;
}

// Decompiles, compiles back to the same bytes, and decompiles that to the same text.
void expect_round_trip(const std::string& bytes) {
  const std::string text = decompile_macro(bytes);
  MacroCompilation result;
  ASSERT_TRUE(compile_macro_text(text, &result)) << text << ": " << result.error;
  EXPECT_EQ(result.bytes, bytes) << text;
  EXPECT_EQ(decompile_macro(result.bytes), text);
}

TEST(MacroText, WrittenFormsCompileToTheirWords) {
  struct Case {
    const char* text;
    std::string bytes;
  } cases[] = {
      {"GSM<Enter>", words({'G', 'S', 'M', 0x0D})},
      {"G\nS\r\nM", words({'G', 'S', 'M'})},  // line ends mean nothing
      {"a b<Space><Tab><S-Tab><F1><A-F10><C-A><C-End><0x1C0D><lt>>",
       words({'a', ' ', 'b', ' ', 9, 0x0F00, 0x3B00, 0x7100, 1, 0x7500, 0x1C0D, '<', '>'})},
      {"\xCE\xA3\xC3\xA9", words({0xE4, 0x82})},  // the sigma and e acute: their code page 437 codes
      {"<loop 0 3>M<end 0>", words({0xFF01, 0, 3, 'M', 0xFF02, 0})},
      {"<loop 2 65535><loop 9 0><end 9><end 2>", words({0xFF01, 2, 65535, 0xFF01, 9, 0, 0xFF02, 9, 0xFF02, 2})},
      {"<pause 18><pause 0><pause 32767>", words({0xFF03, 18, 0xFF03, 0, 0xFF03, 0x7FFF})},
      {"<pause 18 top><pause 0 top>", words({0xFF03, 0x8012, 0xFF03, 0x8000})},
      {"<wait>", words({0xFF04})},
      {"<0xFF00><0xFF05><0xFFFF><0x0000>", words({0xFF00, 0xFF05, 0xFFFF, 0})},
      {"A<# a comment, skipped>B", words({'A', 'B'})},
      // The forms of a damaged file, at its very end.
      {"x<loop>", words({'x', 0xFF01})},
      {"x<loop 4>", words({'x', 0xFF01, 4})},
      {"x<end>", words({'x', 0xFF02})},
      {"x<pause>\n\n", words({'x', 0xFF03})},
      {"x<byte 0x41>", words({'x'}) + "A"},
      {"x<loop><byte 0x41>", words({'x', 0xFF01}) + "A"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(compiled(c.text), c.bytes) << c.text;
}

TEST(MacroText, EveryKeyWordHasAWrittenForm) {
  for (uint32_t w = 0; w <= 0xFFFF; ++w) {
    if (w >= 0xFF01 && w <= 0xFF04) continue;  // the control words: records of their own
    const std::string bytes = words({static_cast<uint16_t>(w)});
    const std::string text = decompile_macro(bytes);
    MacroCompilation result;
    ASSERT_TRUE(compile_macro_text(text, &result)) << std::hex << w << ": " << result.error;
    ASSERT_EQ(result.bytes, bytes) << std::hex << w << " written " << text;
  }
}

TEST(MacroText, EveryFileComesBackByteForByte) {
  std::vector<std::string> files = {
      words({'G', 'S', 'M', 0x0D, 0x0D, 0xFF01, 0, 3, 'M', 0xFF02, 0, 0xFF03, 0x8012, 0xFF04}),
      words({' ', ' ', 'a', ' '}),  // blanks at the ends of lines
      words({0xFF01, 12, 5, 0xFF02, 12, 0xFF02, 3}),  // loop numbers the player ignores
      words({0x0D, 0x0D, 0x0D}),
      words({'x', 0xFF01}), words({'x', 0xFF01, 7}), words({0xFF02}), words({0xFF03}),
      words({'x'}) + "\x80", std::string("\xFF"), words({'x', 0xFF03}) + "\x01",
      std::string(),
  };
  // And any bytes at all: a fixed pseudo-random sequence, many lengths.
  uint32_t state = 1;
  for (int length = 1; length < 400; length += 7) {
    std::string bytes;
    for (int i = 0; i < length; ++i) {
      state = state * 214013u + 2531011u;
      bytes.push_back(static_cast<char>(state >> 16));
      // Every fourth word or so a control word, so that records, their operands
      // and their cut ends come up often.
      if (i % 2 == 1 && (state >> 24) % 4 == 0) {
        bytes[i - 1] = static_cast<char>(1 + (state >> 20) % 4);
        bytes[i] = '\xFF';
      }
    }
    files.push_back(bytes);
  }
  for (const std::string& bytes : files) {
    SCOPED_TRACE(decompile_macro(bytes));
    expect_round_trip(bytes);
  }
}

TEST(MacroText, AnyTextIsCompiledOrRefusedAndWhatCompilesComesBack) {
  // Texts strung together from the pieces of the notation, right and wrong.
  const char* const pieces[] = {"<", ">", "loop", "end", "pause", "wait", "byte", "top", "dump", "ticks",
                                " ", "0", "9", "12", "65535", "99999", "0x", "FF01", "4A", "Enter", "C-",
                                "A", "#", "\n", "\r\n", "\xCE\xA3", "\xE2\x82\xAC", "\xFF", "lt"};
  uint32_t state = 7;
  int compiled = 0;
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    for (int i = 0; i < 12; ++i) {
      state = state * 214013u + 2531011u;
      text += pieces[(state >> 16) % (sizeof pieces / sizeof pieces[0])];
    }
    MacroCompilation result;
    if (!compile_macro_text(text, &result)) {
      EXPECT_EQ(result.error.rfind("line ", 0), 0u) << text;
      continue;
    }
    ++compiled;
    SCOPED_TRACE(text);
    expect_round_trip(result.bytes);
  }
  EXPECT_GT(compiled, 100);  // the mix is not all refusals
}

TEST(MacroText, TheTextIsLaidOutInLinesThatReadWell) {
  EXPECT_EQ(decompile_macro(words({'G', 'S', 'M', 0x0D, 'a', 0xFF01, 0, 3, 'M', 0xFF02, 0, ' '})),
            "GSM<Enter>\na\n<loop 0 3>\nM\n<end 0>\n<Space>\n");
  EXPECT_EQ(decompile_macro(words({0xFF03, 0x8012, 0x3B00, 0x00E4})), "<pause 18 top>\n<F1>\xCE\xA3\n");
  // A long run of keys is cut into lines of at most 80 characters.
  std::string text = decompile_macro(words({'a'}) + std::string(300, '\0'));
  size_t longest = 0, start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    longest = std::max(longest, end - start);
  EXPECT_LE(longest, 80u);
}

TEST(MacroText, BadLinesAreRefusedWithTheirNumber) {
  struct Case {
    const char* text;
    const char* error;  // how the message begins
  } cases[] = {
      {"GSM\n<dump>", "line 2: <dump> belongs to key scripts"},
      {"<ticks 18>", "line 1: <ticks 18> belongs to key scripts"},
      {"a\nb\n<0xFF01>", "line 3: <0xFF01> is a control word"},
      {"<0xff02>", "line 1: <0xff02> is a control word"},
      {"<0xFF03>", "line 1: <0xFF03> is a control word"},
      {"<0xFF04>", "line 1: <0xFF04> is a control word"},
      {"\n\n\n<Nokey>", "line 4: unknown key <Nokey>"},
      {"ab<Enter", "line 1: '<' without its '>'"},
      {"<Ent\ner>", "line 1: '<' without its '>'"},
      // A form of a file cut short is named by its own line, not by the line after it.
      {"<loop 0>M", "line 1: <loop 0> lacks its count (<loop N COUNT>); cut short, it may only end the file"},
      {"<loop>\n<Enter>", "line 1: <loop> lacks its number and count"},
      {"M\nM\nM\n<loop 0>\nM\n<end 0>", "line 4: <loop 0> lacks its count"},
      {"M\n<end>\n\nM", "line 2: <end> lacks its loop number (<end N>)"},
      {"<pause>\n<wait>", "line 1: <pause> lacks its tick count (<pause TICKS>)"},
      {"<loop 0>\n<byte 0x41>\nx", "line 2: <byte 0x41> is a lone byte: it may only end the file"},
      {"<byte 0x41>x", "line 1: <byte 0x41> is a lone byte"},
      {"<byte 0x41><byte 0x42>", "line 1: <byte 0x41> is a lone byte"},
      {"<end><pause>", "line 1: <end> lacks its loop number"},
      {"<byte 41>", "line 1: <byte 0xHH>"},
      {"<loop 0 3 4>", "line 1: <loop N COUNT> takes two numbers"},
      {"<loop x 3>", "line 1: bad loop number"},
      {"<loop 0 65536>", "line 1: bad loop count"},
      {"<end 1 2>", "line 1: <end N> takes one number"},
      {"<pause 32768>", "line 1: bad tick count"},
      {"<pause -1>", "line 1: bad tick count"},
      {"<pause 5 low>", "line 1: <pause TICKS> or <pause TICKS top>"},
      {"<wait 3>", "line 1: <wait> takes nothing"},
      {"x\n\xE2\x82\xAC", "line 2: a character without a key of its own (U+20AC)"},  // the euro sign
      {"\xFF", "line 1: a character without a key of its own (U+FFFD)"},            // not UTF-8
  };
  for (const Case& c : cases) {
    MacroCompilation result;
    EXPECT_FALSE(compile_macro_text(c.text, &result)) << c.text;
    EXPECT_EQ(result.error.rfind(c.error, 0), 0u) << c.text << ": " << result.error;
    EXPECT_TRUE(result.bytes.empty()) << c.text;
  }
  MacroCompilation result;
  EXPECT_FALSE(compile_macro_text(std::string("a\0b", 3), &result));  // a NUL is no key
  EXPECT_EQ(result.error.rfind("line 1: a character without", 0), 0u) << result.error;
}

TEST(MacroText, WhatThePlayerIgnoresIsCompiledWithAWarning) {
  struct Case {
    const char* text;
    std::vector<std::string> warnings;
  } cases[] = {
      {"<loop 0 3>M<end 0>", {}},
      {"<loop 12 3>M<end 12>",
       {"line 1: the player ignores loop numbers outside 0 to 9",
        "line 1: the player ignores loop numbers outside 0 to 9"}},
      {"M\n<end 3>", {"line 2: <end 3> without its <loop 3>: it does nothing"}},
      {"<loop 4 2>\nM", {"line 1: <loop 4> is never ended: its body runs once"}},
  };
  for (const Case& c : cases) {
    MacroCompilation result;
    EXPECT_TRUE(compile_macro_text(c.text, &result)) << c.text;
    EXPECT_EQ(result.warnings, c.warnings) << c.text;
  }
}

}  // namespace
