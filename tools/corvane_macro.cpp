// corvane-macro: compiles macro text into a .mac file for the macro player, and
// turns a .mac file (a recorded learn.mac, say) back into text that compiles to
// the same bytes. A text with a bad line is refused with the line's number, and
// then nothing is written.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "automation/macro_text.h"
#include "pc/file_save.h"
#include "pc/file_read.h"
#include "tool_answers.h"

namespace {

const char kUsage[] =
    "Usage: corvane-macro compile TEXT [MAC]    macro text to a .mac file\n"
    "       corvane-macro decompile MAC [TEXT]  a .mac file to macro text\n"
    "\n"
    "MAC defaults to TEXT with .mac for its extension; TEXT defaults to standard\n"
    "output; '-' reads standard input or writes standard output.\n"
    "\n"
    "Macro text is the key-script notation: each character is its key (UTF-8,\n"
    "taken as its code page 437 code), <Name> names a key (Enter Esc Tab S-Tab BS\n"
    "Space Up Down Left Right Home End PgUp PgDn Ins Del C-Left C-Right C-Up C-Down\n"
    "C-Home C-End C-PgUp C-PgDn F1..F10 S-F1..S-F10 C-F1..C-F10 A-F1..A-F10\n"
    "C-A..C-Z), <0xHHHH> is any 16-bit key code, <lt> a '<'; line ends are ignored.\n"
    "Macros add:\n"
    "  <loop N COUNT> ... <end N>  loop N (0 to 9) runs its body COUNT times\n"
    "  <pause TICKS>               waits TICKS clock ticks (0 to 32767, 18.2 a s)\n"
    "  <pause TICKS top>           the same, its word with the top bit set\n"
    "  <wait>                      waits for a key typed by the user\n"
    "  <# text>                    a comment\n"
    "A file that ends inside a record is written <loop>, <loop N>, <end> or\n"
    "<pause>, one that ends with a lone byte <byte 0xHH>; these stand last.\n"
    "<dump>, <ticks N> and <0xFF01>..<0xFF04> are refused.\n"
    "\n"
    "Options: --help this text; --version the program's name and version.\n"
    "No environment variable is read.\n"
    "Exit status: 0 done; 1 a file cannot be read or written, or the text has a bad\n"
    "line (nothing is written then); 2 a wrong command line.\n";

// A directory, or a read that fails half way, is an error (errno set).
bool read_all(const std::string& path, std::string* bytes) {
  // Only the exact name "-" means standard input; a file of that name can still be given as "./-".
  if (path == "-") return pc::read_to_end(STDIN_FILENO, bytes);
  return pc::read_whole_file(path.c_str(), bytes);
}

// Writes `path` as the workbench saves its files (through a link, the file's
// permissions kept, a failed write leaving the old file whole); "-" is the
// standard output.
bool write_all(const std::string& path, const std::string& bytes) {
  if (path == "-") {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    // fwrite's count is not looked at: a failed write shows in ferror, and bytes still buffered
    // are pushed out by fflush, so a full disk is reported here and not lost at exit.
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
  }
  return pc::save_file(path.c_str(), bytes.data(), bytes.size()) == 0;
}

std::string mac_name_of(const std::string& text_path) {
  size_t slash = text_path.rfind('/');
  size_t dot = text_path.rfind('.');
  // A dot counts as an extension only inside the last path component and not as its first
  // character. "a.b/text" has its dot at 1 before the slash at 3, so it becomes "a.b/text.mac",
  // while "demo.txt" becomes "demo.mac". Without a slash, npos + 1 wraps to 0, so the last test
  // also catches a name such as ".keys", giving ".keys.mac".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
    return text_path + ".mac";
  return text_path.substr(0, dot) + ".mac";
}

int compile(const std::string& in, std::string out) {
  // The output name is settled before anything is read, so a wrong command line ends with 2
  // without consuming standard input. An empty third argument counts as a missing one.
  if (out.empty()) {
    if (in == "-") {
      std::fprintf(stderr, "corvane-macro: name the .mac file to write when the text comes from standard input\n");
      return 2;
    }
    out = mac_name_of(in);
  }
  std::string text;
  if (!read_all(in, &text)) {
    // errno still belongs to the failed read here; a call put in between could change the reason
    // shown.
    std::fprintf(stderr, "corvane-macro: cannot read %s: %s\n", in.c_str(), std::strerror(errno));
    return 1;
  }
  MacroCompilation result;
  if (!compile_macro_text(text, &result)) {
    std::fprintf(stderr, "corvane-macro: %s: %s; nothing written\n", in.c_str(), result.error.c_str());
    return 1;
  }
  // Warnings do not stop the compilation or alter the exit status, and they are printed even when
  // the write below fails.
  for (const std::string& warning : result.warnings)
    std::fprintf(stderr, "corvane-macro: %s: warning: %s\n", in.c_str(), warning.c_str());
  if (!write_all(out, result.bytes)) {
    std::fprintf(stderr, "corvane-macro: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

int decompile(const std::string& in, std::string out) {
  if (out.empty()) out = "-";
  std::string bytes;
  if (!read_all(in, &bytes)) {
    std::fprintf(stderr, "corvane-macro: cannot read %s: %s\n", in.c_str(), std::strerror(errno));
    return 1;
  }
  if (!write_all(out, decompile_macro(bytes))) {
    std::fprintf(stderr, "corvane-macro: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (answer_help_or_version(argc, argv, "corvane-macro", kUsage)) return 0;
  // Must stand before the argument count check, which would turn a lone "-h" into an error with
  // status 2.
  if (argc >= 2 && std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc < 3 || argc > 4) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string command = argv[1];
  const std::string out = argc == 4 ? argv[3] : "";
  if (command == "compile") return compile(argv[2], out);
  if (command == "decompile") return decompile(argv[2], out);
  // Reached only with a valid argument count; an unknown word alone gets just the usage text
  // above.
  std::fprintf(stderr, "corvane-macro: unknown command '%s'\n\n%s", command.c_str(), kUsage);
  return 2;
}
