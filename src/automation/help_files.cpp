// The help files' names and the layout of one index record.
#include "automation/help_files.h"

#include <cstring>

std::string help_text_name(const char* path_prefix) {
  return std::string(path_prefix ? path_prefix : "") + "zq.hlp";
}

std::string help_index_name(const char* path_prefix) {
  return std::string(path_prefix ? path_prefix : "") + "zq.hl2";
}

bool help_encode_record(const char* key, uint32_t offset, unsigned char record[kHelpRecordSize]) {
  const size_t length = std::strlen(key);
  // Equality is refused as well, since the key needs a NUL within its 32 bytes.
  if (length >= kHelpKeySize) return false;
  std::memset(record, 0, kHelpRecordSize);
  std::memcpy(record, key, length);
  // Lowest byte first, whatever the machine's own order: offset 0x1234 is stored as 34 12 00 00.
  for (int i = 0; i < 4; ++i) record[kHelpKeySize + i] = static_cast<unsigned char>(offset >> (8 * i));
  return true;
}
