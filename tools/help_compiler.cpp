// corvane-helpc SOURCE OUTDIR: compiles a help source text into the help
// viewer's files OUTDIR/zq.hlp (pages) and OUTDIR/zq.hl2 (index).
// Source form: a line ".topic NAME" starts each page; the lines up to the next
// ".topic" line are the page (79 characters a line, 25 lines a page at most,
// trailing blank lines dropped); links are written in braces, {NAME}, 30
// characters at most with the braces; lines before the first ".topic" line
// are comments.
#include <cstdio>

#include "automation/help_compiler.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: corvane-helpc SOURCE OUTDIR\n");
    return 2;
  }
  const std::string error = compile_help_files(argv[1], argv[2]);
  if (!error.empty()) {
    std::fprintf(stderr, "corvane-helpc: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
