// corvane-helpc SOURCE OUTDIR: compiles a help source text into the help
// viewer's files OUTDIR/zq.hlp (pages) and OUTDIR/zq.hl2 (index).
// Source form: a line ".topic NAME" starts each page; the lines up to the next
// ".topic" line are the page (79 characters a line, 25 lines a page at most,
// trailing blank lines dropped); links are written in braces, {NAME}, 30
// characters at most with the braces; lines before the first ".topic" line
// are comments.
#include <cstdio>

#include "automation/help_compiler.h"
#include "tool_answers.h"

namespace {

const char kUsage[] =
    "Usage: corvane-helpc SOURCE OUTDIR\n"
    "Compiles the help source SOURCE into the help viewer's files OUTDIR/zq.hlp\n"
    "(the pages) and OUTDIR/zq.hl2 (the index).\n"
    "\n"
    "Source form: a line '.topic NAME' starts a page, which runs to the next such\n"
    "line (79 characters a line and 25 lines a page at most); a link is a topic\n"
    "name in braces, {NAME}, 30 characters at most with its braces; the lines\n"
    "before the first '.topic' line are comments.\n"
    "\n"
    "Options: --help this text; --version the program's name and version.\n"
    "No environment variable is read.\n"
    "Exit status: 0 compiled; 1 the source is refused or a file cannot be read or\n"
    "written (the reason on standard error); 2 a wrong command line.\n";

}  // namespace

int main(int argc, char** argv) {
  if (answer_help_or_version(argc, argv, "corvane-helpc", kUsage)) return 0;
  if (argc != 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string error = compile_help_files(argv[1], argv[2]);
  if (!error.empty()) {
    std::fprintf(stderr, "corvane-helpc: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
