// Fuzzes the signal-file reader on both forms (the second byte chooses), then
// the save that follows a load: both forms are written back, and the binary
// form must read back bit for bit as the memory it came from.
#include <cstring>

#include "core/session.h"
#include "files/signal_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InScratchDirectory scratch;
  fuzz::write_input("INPUT.ffd", data, size);
  reset_memories();
  SignalMemory loaded = memory(0);
  const int result = read_signal_file("INPUT.ffd", loaded);
  fuzz::check(result == kSignalLoaded || result == kSignalRefused, "a file that exists opens");
  if (result != kSignalLoaded) return 0;
  const MemoryDescriptor& d = loaded.descriptor;
  fuzz::check(d.nb_points >= 0 && d.nb_points <= kMaxPoints, "the count fits the memory");
  fuzz::check(strnlen(d.description, sizeof d.description) <= 19, "the description is cut to 19");

  for (SignalFormat format : {SignalFormat::ascii, SignalFormat::binary}) {
    fuzz::check(write_signal_file("SAVED.ffd", format, d, loaded.re, loaded.im) == 0, "the save succeeds");
    SignalMemory again = memory(1);
    fuzz::check(read_signal_file("SAVED.ffd", again) == kSignalLoaded, "a saved file loads");
    fuzz::check(again.descriptor.nb_points == d.nb_points, "the count comes back");
    if (format != SignalFormat::binary) continue;
    const size_t n = static_cast<size_t>(d.nb_points);
    fuzz::check(again.descriptor.domain == d.domain, "the domain comes back");
    fuzz::check(std::strcmp(again.descriptor.description, d.description) == 0, "the description comes back");
    fuzz::check(std::memcmp(again.re, loaded.re, n * sizeof(double)) == 0 &&
                    std::memcmp(again.im, loaded.im, n * sizeof(double)) == 0,
                "the binary form keeps every bit");
  }
  return 0;
}
