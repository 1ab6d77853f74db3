// Signal files: one memory in the binary form (domain, 'B', description line,
// 16-bit count, the real then the imaginary parts as little-endian doubles) or
// the ASCII form (domain and 'A', count, description, one "%+le,%+le" line per
// point), both ".ffd", told apart by their second byte.
#pragma once

#include "core/session.h"

enum class SignalFormat { binary, ascii };

// Writes the first nb_points points of a memory and its domain and description
// to `path`, saved by pc::save_file: through a symbolic link, keeping the
// file's permissions, refused for a file the user may not write, and atomically
// (temporary file and rename) wherever the directory allows it. A count outside
// 0..1024 writes nothing. Returns 0, or -1 on any failure.
int write_signal_file(const char* path, SignalFormat format, const MemoryDescriptor& descriptor,
                      const double* re, const double* im);

// Results of reading a signal file.
enum : int {
  kSignalLoaded = 0,
  kSignalNotOpened = -1,  // the file cannot be opened
  // An incomplete header, a header line of more than 4 KiB (its line feed
  // included) or a count outside 0..1024: the memory is untouched.
  kSignalRefused = -2,
};

// Reads a file of either form ('A' as second byte: ASCII; any other: binary) into
// `target`: its domain, description (cut at 19 characters; in the ASCII form
// without the blanks that begin its line) and nb_points, then as
// many points as the file holds, at most the count; the points a short file lacks
// keep their old values. The file name is the caller's business.
int read_signal_file(const char* path, SignalMemory target);
