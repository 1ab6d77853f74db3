// Saving a whole file on the host so that what the user set up for it stays:
// the settings file and the signal files are both written through here. A
// symbolic link is written through, the file keeps its permission bits, its
// owner and its hard links, and a file the user may not write is refused.
// Appending to a file that grows line by line, all or nothing.
#pragma once

#include <cstddef>

namespace pc {

// Replaces the contents of the file at `path` with `size` bytes. Returns 0, or
// -1 (with errno set) when nothing could be saved or a write failed.
//
// - A symbolic link (or a chain of them) is followed: its final target gets the
//   bytes, the link stays as it is. A dangling link creates its target.
// - An existing file that the user may not write (or that is no regular file
//   nor a device) is refused: nothing is changed. A character device
//   (/dev/null, /dev/full) is written as it is, its failure the reason.
// - Where the file's directory may be written, the bytes go to a temporary file
//   beside it, which takes the old file's permission bits and owner and then
//   replaces it by a rename: a failed save leaves the old file whole. A new file
//   gets the permissions 0666 less the umask; it is written unnamed where the
//   file system allows (O_TMPFILE) and takes its name only when whole.
// - An existing file in a directory that may not be written (or one whose owner
//   a new file could not take, or one with other hard links) is written in
//   place: every write, the truncation and the close are checked.
int save_file(const char* path, const void* bytes, size_t size);

// Appends `size` bytes to the file at `path`, made (0666 less the umask) when
// missing; a pipe that nobody reads is refused at once (ENXIO). Returns 0, or -1 (with errno set) when the file could not be opened
// or the bytes not written whole; what the file held before stays as it was,
// and of a failed append nothing is left in it.
int append_file(const char* path, const void* bytes, size_t size);

}  // namespace pc
