// Fuzzes the key-script parser of headless runs: any text either parses into
// keys of 16 bits, dumps and tick counts of at most a day, or is refused with
// a reason.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "pc/headless/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<pc::ScriptItem> items;
  std::string error;
  if (!pc::parse_key_script(text, &items, &error)) {
    fuzz::check(!error.empty(), "a refusal says why");
    return 0;
  }
  fuzz::check(items.size() <= size, "every item takes at least one character");
  for (const pc::ScriptItem& item : items) {
    if (item.kind == pc::ScriptItem::kKey) fuzz::check(item.value <= 0xFFFF, "a key is 16 bits");
    if (item.kind == pc::ScriptItem::kTicks) fuzz::check(item.value <= pc::kMaxScriptTicks, "at most a day of ticks");
  }
  return 0;
}
