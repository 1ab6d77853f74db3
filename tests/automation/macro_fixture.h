// The base of the macro tests: a headless PC with fresh program and macro
// state in a scratch directory, macro files written word by word, and the keys
// k_getkey returns up to a stop key.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "automation/macro.h"
#include "support/headless_test.h"
#include "ui/keyboard.h"

class MacroTest : public HeadlessTest {
 protected:
  void start(const std::string& keys) {
    HeadlessTest::start(keys);
    reset_macros();
  }
  void TearDown() override {
    reset_macros();  // closes a file left open
    HeadlessTest::TearDown();
  }
  // A macro file of 16-bit little-endian words, built byte by byte here.
  static void write_macro(const std::string& path, const std::vector<uint16_t>& words) {
    std::string bytes;
    for (uint16_t w : words) {
      bytes += static_cast<char>(w & 0xFF);
      bytes += static_cast<char>(w >> 8);
    }
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::vector<uint16_t> read_words(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<uint16_t> words;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      words.push_back(static_cast<uint16_t>(static_cast<unsigned char>(bytes[i]) |
                                            (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return words;
  }
  // Keys from k_getkey up to and including `last` (bounded against runaways).
  static std::vector<uint16_t> keys_until(uint16_t last, size_t limit = 400) {
    std::vector<uint16_t> keys;
    while (keys.size() < limit) {
      keys.push_back(k_getkey());
      if (keys.back() == last) break;
    }
    return keys;
  }
  static std::vector<uint16_t> text_keys(const std::string& text) {
    return std::vector<uint16_t>(text.begin(), text.end());
  }
};
