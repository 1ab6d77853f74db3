// Fuzzes the macro player on a .mac file (FN01.mac, as F1 plays it): its keys,
// loops, pauses and waits for a key run through the keyboard module for a
// bounded number of polls while the clock moves on. The key script gives the
// waits their keys, one every other tick, and never runs out first.
#include <string>

#include "automation/macro.h"
#include "fuzz_support.h"
#include "ui/keyboard.h"

namespace {

constexpr int kPolls = 1000;

const std::string& typed_keys() {
  static const std::string keys = [] {
    std::string text;
    for (int i = 0; i <= kPolls; ++i) text += "<ticks 1>x";
    return text;
  }();
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InScratchDirectory scratch;
  fuzz::fresh_workbench(typed_keys());
  fuzz::write_input("FN01.mac", data, size);
  execute_macro(1);
  // Each poll runs the player once when no key is buffered; what it fed is
  // dropped, as no menu is there to act on it.
  for (int poll = 0; poll < kPolls && macro_playing(); ++poll) {
    pc::sleep_ticks(16);
    if (k_poll() == 1) k_flush();
  }
  stop_macro();
  fuzz::check(!macro_playing(), "a stopped macro plays no more");
  return 0;
}
