// Fuzzes the kept instrument choice: "zqport.txt" read as at start (the device
// or instrument text on the first line, the rate on the second), then saved and
// read back; the text must be one bounded line without blanks around it, the
// rate one the set-up form's field can hold, and the save must keep both.
#include <string>

#include "acquire/port_setting.h"
#include "fuzz_support.h"
#include "pc/serial.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InScratchDirectory scratch;
  fuzz::write_input(kPortFileName, data, size);
  fuzz::fresh_workbench("");
  load_port_setting();
  const std::string chosen = pc::chosen_serial_device();
  const long long rate = instrument_rate();
  fuzz::check(chosen.size() <= 4096, "the choice is one bounded line");
  fuzz::check(chosen.find('\n') == std::string::npos, "the choice holds no line feed");
  fuzz::check(chosen.empty() || (chosen.front() != ' ' && chosen.back() != ' '), "the choice is trimmed");
  fuzz::check(rate >= 0 && rate <= 2147483647LL, "the rate fits the form's field");

  fuzz::check(save_port_setting(), "the save succeeds");
  load_port_setting();
  fuzz::check(chosen == pc::chosen_serial_device(), "the save keeps the choice");
  fuzz::check(rate == instrument_rate(), "the save keeps the rate");
  return 0;
}
