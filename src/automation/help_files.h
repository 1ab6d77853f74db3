// The help files: help_path + "zq.hlp" holds the pages as text, each ending at
// a line that begins with a form feed; help_path + "zq.hl2" is a sequence of
// 36-byte index records: a NUL-padded topic key "{NAME}" and a 32-bit
// little-endian byte offset of the topic's page in the text file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kHelpKeySize = 32;      // key bytes of an index record
constexpr size_t kHelpRecordSize = 36;   // key + 4-byte offset
constexpr int kHelpPageRows = 25;        // lines a page shows at most
constexpr int kHelpLineLength = 79;      // characters a line shows at most
constexpr size_t kHelpLinkLength = 30;   // characters of a link, braces included
constexpr char kHelpPageEnd = '\f';      // first character of a page's end line

// The file names for a path prefix (joined without a separator).
std::string help_text_name(const char* path_prefix);
std::string help_index_name(const char* path_prefix);

// Fills one index record. Returns false when the key does not fit (31 bytes
// at most, its terminator included in the 32).
bool help_encode_record(const char* key, uint32_t offset, unsigned char record[kHelpRecordSize]);
