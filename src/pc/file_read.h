// Reading a whole file with every read checked: a directory, or a read that
// fails half way, is an error the caller can report, never a text cut short
// or an exception out of the stream library.
#pragma once

#include <string>

namespace pc {

// The whole contents of the file at `path`. Returns false (errno set) when it
// cannot be opened or a read fails (EISDIR for a directory).
bool read_whole_file(const char* path, std::string* bytes);

// The rest of the open descriptor `fd` (standard input, say), to its end.
bool read_to_end(int fd, std::string* bytes);

}  // namespace pc
