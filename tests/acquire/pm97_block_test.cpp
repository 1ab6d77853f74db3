// The waveform block written by hand: a good block (its header fields, the
// samples scaled, commas among the samples), a checksum off by one, short
// blocks and a header with too few commas; the length of the answer to the
// waveform query once its header has come.
#include <gtest/gtest.h>

#include <string>

#include "acquire/pm97_block.h"
#include "core/session.h"

namespace {

std::string samples_with_commas() {
  std::string s;
  for (int k = 0; k < 512; ++k) s += static_cast<char>((k * 37 + 11) % 256);
  s[0] = static_cast<char>(128);
  s[1] = static_cast<char>(255);
  s[2] = static_cast<char>(0);
  s[3] = ',';
  return s;
}

char sum_of(const std::string& samples) {
  unsigned sum = 0;
  for (unsigned char c : samples) sum += c;
  return static_cast<char>(sum % 256);
}

const std::string kHeader = "xTrace A,2,3,0.25,5,0.01,2e-4,8,9,";

TEST(Pm97Block, GoodBlockGivesItsFieldsAndScaledSamples) {
  const std::string samples = samples_with_commas();
  const std::string data = kHeader + samples + sum_of(samples) + "trailing";
  Pm97Block block;
  ASSERT_EQ(parse_pm97_block(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &block),
            kBlockGood);
  EXPECT_STREQ(block.description, "Trace A");
  EXPECT_EQ(block.offset, 0.25);
  EXPECT_EQ(block.scale, 0.01);
  EXPECT_EQ(block.interval, 2e-4);

  reset_memories();
  SignalMemory m = memory(1);
  m.im[7] = 3.0;
  m.re[600] = 9.0;
  store_block(block, m);
  EXPECT_EQ(m.descriptor.domain, 'T');
  EXPECT_EQ(int{m.descriptor.nb_points}, 512);
  EXPECT_STREQ(m.descriptor.description, "Trace A");
  // 128 is minus the offset, 255 is 127 x scale - offset, 0 is -128 x scale - offset.
  EXPECT_DOUBLE_EQ(m.re[0], -0.25);
  EXPECT_DOUBLE_EQ(m.re[1], 127 * 0.01 - 0.25);
  EXPECT_DOUBLE_EQ(m.re[2], -128 * 0.01 - 0.25);
  for (int k = 0; k < 512; ++k) {
    const int count = static_cast<unsigned char>(samples[k]);
    ASSERT_DOUBLE_EQ(m.re[k], (count - 128) * 0.01 - 0.25) << k;
    ASSERT_EQ(m.im[k], 0.0) << k;
  }
  EXPECT_EQ(m.re[600], 9.0);  // beyond the record: untouched
}

TEST(Pm97Block, NameIsCutToNineteenCharactersAfterItsFirst) {
  const std::string samples(512, '\x80');
  const struct {
    std::string name, description;
  } cases[] = {{"#ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRS"}, {"x", ""}, {"", ""}, {"ab", "b"}};
  for (const auto& c : cases) {
    const std::string data = c.name + ",,,1,,2,3,,," + samples + sum_of(samples);
    Pm97Block block;
    ASSERT_EQ(parse_pm97_block(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &block),
              kBlockGood)
        << c.name;
    EXPECT_EQ(std::string(block.description), c.description) << c.name;
    EXPECT_EQ(block.offset, 1.0);
    EXPECT_EQ(block.scale, 2.0);
    EXPECT_EQ(block.interval, 3.0);
  }
}

TEST(Pm97Block, BadChecksumShortBlocksAndWrongHeadersAreRefused) {
  const std::string samples = samples_with_commas();
  const char sum = sum_of(samples);
  const struct {
    const char* what;
    std::string data;
    BlockResult result;
  } cases[] = {
      {"checksum one more", kHeader + samples + static_cast<char>(sum + 1), kBlockBadChecksum},
      {"checksum one less", kHeader + samples + static_cast<char>(sum - 1), kBlockBadChecksum},
      {"no checksum byte", kHeader + samples, kBlockTruncated},
      {"a sample short", kHeader + samples.substr(1) + sum, kBlockTruncated},
      // The comma among the samples would be a ninth: too little follows it.
      {"eight commas", "xTrace,2,3,0.25,5,0.01,2e-4,8," + samples + sum, kBlockTruncated},
      {"nothing", "", kBlockTruncated},
  };
  for (const auto& c : cases) {
    Pm97Block block;
    EXPECT_EQ(parse_pm97_block(reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size(), &block),
              c.result)
        << c.what;
  }
}

TEST(Pm97Block, AnswerLengthIsKnownOnceTheHeaderHasCome) {
  // The acknowledge, the header to its ninth comma, 512 samples and the checksum.
  const std::string full = "0" + kHeader + samples_with_commas() + "s";
  const struct {
    std::string received;
    int length;
  } cases[] = {{"", -1},
               {"0", -1},
               {"0" + kHeader.substr(0, kHeader.size() - 1), -1},  // eight commas so far
               {"0" + kHeader, static_cast<int>(1 + kHeader.size() + 513)},
               // Commas among the samples, and what follows the block, change nothing.
               {full + ",,,,", static_cast<int>(full.size())},
               {"0,,,,,,,,,", 1 + 9 + 513}};
  for (const auto& c : cases)
    EXPECT_EQ(pm97_answer_length(reinterpret_cast<const uint8_t*>(c.received.data()), c.received.size()),
              c.length)
        << c.received.substr(0, 20);
}

}  // namespace
