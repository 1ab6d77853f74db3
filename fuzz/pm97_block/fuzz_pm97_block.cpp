// Fuzzes what the acquisition reads from the PM97 after its waveform command:
// the first byte is the acknowledge (anything but '0' ends the exchange), the
// rest, at most the 1024 bytes the reception buffer holds, is the block that
// is checked, parsed and scaled into a memory.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "acquire/pm97_block.h"
#include "core/session.h"
#include "fuzz_support.h"

namespace {

constexpr size_t kReceptionBuffer = 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || data[0] != '0') return 0;
  const uint8_t* block_bytes = data + 1;
  const size_t count = std::min(size - 1, kReceptionBuffer);
  Pm97Block block;
  const BlockResult result = parse_pm97_block(block_bytes, count, &block);
  if (result != kBlockGood) return 0;
  fuzz::check(block.samples >= block_bytes && block.samples + kBlockSamples < block_bytes + count,
              "the samples and their checksum lie inside what was received");
  fuzz::check(strnlen(block.description, sizeof block.description) <= 19, "the trace name is cut to 19");
  fuzz::check(block_checksum(block.samples, kBlockSamples) == block.samples[kBlockSamples],
              "a good block has its checksum");
  reset_memories();
  SignalMemory m = memory(0);
  store_block(block, m);
  fuzz::check(m.descriptor.nb_points == kBlockSamples && m.descriptor.domain == 'T', "512 points in time");
  fuzz::check(strnlen(m.descriptor.description, sizeof m.descriptor.description) <= 19,
              "the description is terminated");
  for (int k = 0; k < kBlockSamples; ++k) fuzz::check(m.im[k] == 0.0, "no imaginary part");
  volatile double rate = 1.0 / block.interval;  // the sampling rate, as the acquisition keeps it
  (void)rate;
  return 0;
}
