// The copy of one memory into the other: the key that chooses the direction,
// the count and descriptor that go with the points, and an empty source.
#include "files/memory_copy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "files/workbench_fixture.h"

namespace {

class MemoryCopy : public WorkbenchTest {};

TEST_F(MemoryCopy, CopiesTheSourceCountAndDescriptorOnly) {
  struct Case {
    const char* key;
    int source_points;  // 0: an empty source
    int from, to;       // -1: nothing copied
  } cases[] = {
      {"1", 256, 0, 1}, {"0", 256, 1, 0}, {"1", 0, -1, -1}, {"<Esc>", 256, -1, -1}, {"x", 256, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    start(c.key);
    std::vector<double> full(kMaxPoints), part(static_cast<size_t>(c.source_points));
    for (int i = 0; i < kMaxPoints; ++i) full[i] = 1000.0 + i;
    for (int i = 0; i < c.source_points; ++i) part[i] = -1.0 - i;
    // The memory the key names as source holds `part`, the other one `full`.
    int source = c.key[0] == '0' ? 1 : 0;
    fill(source, part, part, 'F', "Source");
    std::snprintf(memory(source).descriptor.file_name, 9, "SRC");
    fill(1 - source, full, full, 'T', "Target");
    session.active_memory = 1;
    const std::string source_before = memory_image(source);
    const std::string target_before = memory_image(1 - source);
    copy_memory();
    EXPECT_EQ(memory_image(source), source_before);
    EXPECT_EQ(session.active_memory, 1);
    if (c.from < 0) {
      EXPECT_EQ(memory_image(1 - source), target_before);
      continue;
    }
    SignalMemory target = memory(c.to);
    EXPECT_EQ(target.descriptor.nb_points, c.source_points);
    EXPECT_STREQ(target.descriptor.file_name, "SRC");
    EXPECT_STREQ(target.descriptor.description, "Source");
    EXPECT_EQ(target.descriptor.domain, 'F');
    EXPECT_EQ(target.re[c.source_points - 1], -c.source_points);
    EXPECT_EQ(target.im[0], -1.0);
    EXPECT_EQ(target.re[c.source_points], 1000.0 + c.source_points);
  }
}

}  // namespace
