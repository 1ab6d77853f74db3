// The help compiler: turns a help source text into the page file and the index
// file of the help viewer. The source is a text of pages; a line
//   .topic NAME
// starts each page (NAME upper-cased becomes the key "{NAME}"), the lines after
// it up to the next such line are the page. Trailing blank lines of a page are
// dropped. Lines before the first ".topic" line are comments.
#pragma once

#include <string>

// Compiles `source_text` into zq.hlp and zq.hl2 bytes. Returns an empty string
// on success, else a message naming the source line at fault (a line longer
// than 79 characters or with a link of more than 30 characters, a page of more
// than 25 lines, a topic name missing, too long for its key or given twice).
std::string compile_help_text(const std::string& source_text, std::string* page_file,
                              std::string* index_file);

// Reads the source file and writes zq.hlp and zq.hl2 into `out_dir` (a
// directory, with or without its trailing separator). Empty string on success.
std::string compile_help_files(const char* source_path, const char* out_dir);
