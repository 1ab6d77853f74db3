// The PM97 waveform block: a header of nine comma-ended ASCII fields (1 the
// trace name, 4 the vertical offset, 6 the scale per count, 7 the sampling
// interval in seconds), 512 unsigned sample bytes with 128 the zero line, and a
// checksum byte, the sample sum modulo 256. Parsing, checking and scaling.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/session.h"

constexpr int kBlockSamples = 512;
constexpr int kBlockHeaderFields = 9;

struct Pm97Block {
  char description[20];   // field 1 without its first character, <= 19 characters
  double offset;          // field 4
  double scale;           // field 6
  double interval;        // field 7
  const uint8_t* samples; // the 512 sample bytes, inside the parsed data
};

enum BlockResult : int { kBlockGood = 0, kBlockTruncated = 1, kBlockBadChecksum = 2 };

// The sum of the sample bytes modulo 256.
uint8_t block_checksum(const uint8_t* samples, size_t count);
// Parses the bytes that followed the acknowledge. Truncated: fewer than nine
// commas, or fewer than 513 bytes after the ninth; a bad checksum otherwise
// when the byte after the samples is not their sum.
BlockResult parse_pm97_block(const uint8_t* data, size_t size, Pm97Block* block);
// Stores a parsed block in a memory: re[k] = (sample k - 128) x scale - offset,
// im[k] = 0, the description, 512 points, domain 'T'.
void store_block(const Pm97Block& block, SignalMemory m);
// The length in characters of the answer to the waveform query (the
// acknowledge, the header to its ninth comma, the samples and the checksum)
// from what has come of it, once that holds the ninth comma; -1 before.
int pm97_answer_length(const uint8_t* received, size_t count);
