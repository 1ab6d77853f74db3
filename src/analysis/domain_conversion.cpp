// The two domain operations on the active memory: converting it to the other
// domain through the transform, and relabelling its domain without touching
// the data.
#include <cstdio>

#include "analysis/fft.h"
#include "automation/error_box.h"
#include "core/session.h"

namespace {
constexpr int kSmallestConvertible = 32;
}

void convert_domain() {
  SignalMemory m = memory(session.active_memory);
  const int16_t count = m.descriptor.nb_points;
  if (count < kSmallestConvertible) return;

  int16_t direction;
  char new_domain;
  if (m.descriptor.domain == 'T') {
    direction = kForward;
    new_domain = 'F';
  } else if (m.descriptor.domain == 'F') {
    direction = kInverse;
    new_domain = 'T';
  } else {
    return;
  }

  int16_t new_count = count;
  const int16_t result = fft(count, direction, m.re, m.im);
  if (result != 0) {
    char line[48];
    std::snprintf(line, sizeof line, "Error code #%d occured in fft() !", result);
    report_error(20, line);
    new_domain = '-';
    new_count = 0;
  }
  m.descriptor.domain = new_domain;
  m.descriptor.nb_points = new_count;
}

void overwrite_domain() {
  MemoryDescriptor& d = memory(session.active_memory).descriptor;
  if (d.domain == 'T') {
    d.domain = 'F';
  } else if (d.domain == 'F') {
    d.domain = 'T';
  }
}
