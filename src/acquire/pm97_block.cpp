// Parsing of the PM97 waveform block: the header split at its first nine
// commas, the fields as decimal numbers, the checksum over the 512 samples,
// the scaling of the samples into a signal memory, and the length of the
// answer that brings the block.
#include "acquire/pm97_block.h"

#include <cstdlib>
#include <cstring>

namespace {

// A header field as a double (standard string-to-double conversion on a copy
// bounded by the field's end).
double field_value(const uint8_t* begin, const uint8_t* end) {
  char text[64];
  size_t n = static_cast<size_t>(end - begin);
  if (n >= sizeof text) n = sizeof text - 1;
  std::memcpy(text, begin, n);
  text[n] = '\0';
  return std::strtod(text, nullptr);
}

}  // namespace

uint8_t block_checksum(const uint8_t* samples, size_t count) {
  unsigned sum = 0;
  for (size_t i = 0; i < count; ++i) sum += samples[i];
  return static_cast<uint8_t>(sum & 0xFF);
}

BlockResult parse_pm97_block(const uint8_t* data, size_t size, Pm97Block* block) {
  // field_start[f] is where field f + 1 starts; field_start[9] is the first sample.
  const uint8_t* field_start[kBlockHeaderFields + 1];
  field_start[0] = data;
  int commas = 0;
  for (size_t i = 0; i < size && commas < kBlockHeaderFields; ++i) {
    if (data[i] == ',') field_start[++commas] = data + i + 1;
  }
  if (commas < kBlockHeaderFields) return kBlockTruncated;
  const uint8_t* samples = field_start[kBlockHeaderFields];
  const size_t after_header = size - static_cast<size_t>(samples - data);
  if (after_header < kBlockSamples + 1) return kBlockTruncated;
  if (block_checksum(samples, kBlockSamples) != samples[kBlockSamples]) return kBlockBadChecksum;

  // Field f runs from field_start[f - 1] to the comma before field_start[f].
  auto field_end = [&](int f) { return field_start[f] - 1; };
  std::memset(block->description, 0, sizeof block->description);
  const uint8_t* name = field_start[0];
  const uint8_t* name_end = field_end(1);
  if (name < name_end) ++name;  // the first character is dropped
  for (size_t k = 0; name + k < name_end && k < sizeof block->description - 1; ++k) {
    if (name[k] == '\0') break;
    block->description[k] = static_cast<char>(name[k]);
  }
  block->offset = field_value(field_start[3], field_end(4));
  block->scale = field_value(field_start[5], field_end(6));
  block->interval = field_value(field_start[6], field_end(7));
  block->samples = samples;
  return kBlockGood;
}

void store_block(const Pm97Block& block, SignalMemory m) {
  for (int k = 0; k < kBlockSamples; ++k) {
    m.re[k] = (static_cast<int>(block.samples[k]) - 128) * block.scale - block.offset;
    m.im[k] = 0.0;
  }
  set_description(m.descriptor, block.description);
  m.descriptor.nb_points = kBlockSamples;
  m.descriptor.domain = 'T';
}

int pm97_answer_length(const uint8_t* received, size_t count) {
  int commas = 0;
  for (size_t i = 0; i < count; ++i) {
    if (received[i] == ',' && ++commas == kBlockHeaderFields)
      return static_cast<int>(i + 1) + kBlockSamples + 1;
  }
  return -1;
}
