// The help compiler: pages of the source become the page file, each page
// followed by a form-feed line, and one index record per page points at the
// page's first byte.
#include "automation/help_compiler.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "automation/help_files.h"

namespace {

std::string at_line(int number, const std::string& what) {
  return "line " + std::to_string(number) + ": " + what;
}

struct Page {
  std::string key;
  std::vector<std::string> lines;
  // Line of the page's ".topic"; a page's length is judged only after all reading is done, so the
  // message needs it then.
  int first_line = 0;
};

}  // namespace

// Works in two passes: the first parses and checks the source into pages, the second lays them
// out. An error in the first leaves both outputs as they were; an overlong page in the second
// leaves them partly filled.
std::string compile_help_text(const std::string& source_text, std::string* page_file,
                              std::string* index_file) {
  std::vector<Page> pages;
  std::set<std::string> keys;
  std::istringstream in(source_text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A bare ".topic" is matched too, so that it is reported as a missing name instead of becoming
    // page text.
    if (line.compare(0, 7, ".topic ") == 0 || line == ".topic") {
      std::string name = line.size() > 7 ? line.substr(7) : std::string();
      while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
      while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.erase(0, 1);
      if (name.empty()) return at_line(number, "topic name missing");
      // The viewer upper-cases a–z the same way before it compares keys byte for byte.
      for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      Page page;
      page.key = "{" + name + "}";
      page.first_line = number;
      // With its braces the key may have 31 characters, so a name has 29 at most; this also keeps
      // help_encode_record below from refusing the key.
      if (page.key.size() >= kHelpKeySize) return at_line(number, "topic name too long");
      if (!keys.insert(page.key).second) return at_line(number, "topic " + page.key + " given twice");
      pages.push_back(page);
      continue;
    }
    if (pages.empty()) continue;  // comments before the first page
    if (line.size() > static_cast<size_t>(kHelpLineLength))
      return at_line(number, "line longer than 79 characters");
    // The viewer would take such a line for the end of the page.
    if (!line.empty() && line[0] == kHelpPageEnd) return at_line(number, "line starts with a form feed");
    // The viewer keeps 30 characters of a link, braces included: a longer one
    // could never reach its page.
    for (size_t open = line.find('{'); open != std::string::npos;) {
      const size_t close = line.find('}', open);
      if (close == std::string::npos) break;
      if (close - open + 1 > kHelpLinkLength) return at_line(number, "link longer than 30 characters");
      open = line.find('{', close);
    }
    pages.back().lines.push_back(line);
  }
  page_file->clear();
  index_file->clear();
  for (Page& page : pages) {
    // Blank lines go before the count, so 25 lines of text followed by blank ones still fit.
    while (!page.lines.empty() && page.lines.back().find_first_not_of(" \t") == std::string::npos)
      page.lines.pop_back();
    if (page.lines.size() > static_cast<size_t>(kHelpPageRows))
      return at_line(page.first_line, "page " + page.key + " longer than 25 lines");
    unsigned char record[kHelpRecordSize];
    // The size so far is where this page will start, so the record must be made before the lines
    // are appended. A first page holding only "Hi" takes 3 bytes plus 2 for its end line, which
    // puts the second at offset 5.
    help_encode_record(page.key.c_str(), static_cast<uint32_t>(page_file->size()), record);
    index_file->append(reinterpret_cast<const char*>(record), sizeof record);
    for (const std::string& text : page.lines) *page_file += text + "\n";
    *page_file += std::string(1, kHelpPageEnd) + "\n";
  }
  return std::string();
}

// Everything is compiled in memory first, so a faulty source leaves existing help files untouched.
std::string compile_help_files(const char* source_path, const char* out_dir) {
  std::ifstream source(source_path, std::ios::binary);
  if (!source) return std::string("cannot read ") + source_path;
  std::ostringstream text;
  text << source.rdbuf();
  std::string pages, index;
  std::string error = compile_help_text(text.str(), &pages, &index);
  if (!error.empty()) return std::string(source_path) + ": " + error;
  std::string prefix = out_dir;
  // The name functions join without a separator; an empty directory stays empty and means the
  // current one.
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  std::error_code ignored;
  std::filesystem::create_directories(out_dir, ignored);  // a failure shows at the write
  for (const auto& [name, bytes] : {std::pair{help_text_name(prefix.c_str()), &pages},
                                    std::pair{help_index_name(prefix.c_str()), &index}}) {
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    file.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    if (!file) return "cannot write " + name;
  }
  return std::string();
}
