// Fuzzes the help viewer on its two files. The input is a key count k (first
// byte, up to 15), k bytes each choosing one of the viewer's keys, a 16-bit
// little-endian length L, L bytes of zq.hl2 (the index) and the rest as zq.hlp
// (the pages). The chosen keys are followed by keys that end the viewer from
// any of its states, so the run always returns.
#include <algorithm>
#include <string>

#include "automation/help.h"
#include "fuzz_support.h"

namespace {

const char* const kKeys[] = {"<Tab>", "<S-Tab>", "<Enter>", "I", "C", "N", "P", "T",
                             "Y",     "n",       "x",       "1", "{", "}", "<BS>", "M"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InScratchDirectory scratch;
  size_t at = 0;
  const size_t key_count = size > 0 ? std::min<size_t>(data[0] & 0x0F, size - 1) : 0;
  at = size > 0 ? 1 : 0;
  std::string keys;
  for (size_t i = 0; i < key_count; ++i) keys += kKeys[data[at++] & 0x0F];
  // In a page, at a "not found" question and in the topic line alike, Enter
  // then Q leaves: the line ends, a page shows or the question is answered no.
  keys += "<Enter>Q<Enter>Q<Enter>Q";
  size_t index_size = 0;
  if (size - at >= 2) {
    index_size = std::min<size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
    at += 2;
  }
  fuzz::write_input("zq.hl2", data + at, index_size);
  at += index_size;
  fuzz::write_input("zq.hlp", data + at, size - at);
  fuzz::fresh_workbench(keys);
  help_viewer("M1");
  return 0;
}
