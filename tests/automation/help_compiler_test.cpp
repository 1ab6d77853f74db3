// The help compiler: the page file and the index file it writes for a small
// source, byte for byte, and the source faults it refuses.
#include "automation/help_compiler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

namespace {

std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A record written out by hand: key, NUL padding to 32, offset little-endian.
std::string record(const std::string& key, unsigned offset) {
  std::string r = key + std::string(32 - key.size(), '\0');
  r += static_cast<char>(offset & 0xFF);
  r += static_cast<char>((offset >> 8) & 0xFF);
  r += static_cast<char>((offset >> 16) & 0xFF);
  r += static_cast<char>((offset >> 24) & 0xFF);
  return r;
}

TEST(HelpCompiler, WritesPagesAndIndexByteForByte) {
  char pattern[] = "/tmp/corvane-helpc-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string source =
      "comment before the first page\n"
      ".topic index\n"
      "Index\n"
      "{M1}\n"
      "\n"
      "\n"
      ".topic  m1 \r\n"
      "Main menu\r\n"
      ".topic ERR026\n"
      "  indented\n";
  std::ofstream(dir + "/zq.txt", std::ios::binary) << source;
  ASSERT_EQ(compile_help_files((dir + "/zq.txt").c_str(), dir.c_str()), "");
  // "Index\n{M1}\n\f\n" is 13 bytes, "Main menu\n\f\n" 12.
  EXPECT_EQ(read_file(dir + "/zq.hlp"), "Index\n{M1}\n\f\nMain menu\n\f\n  indented\n\f\n");
  EXPECT_EQ(read_file(dir + "/zq.hl2"),
            record("{INDEX}", 0) + record("{M1}", 13) + record("{ERR026}", 25));
  std::filesystem::remove_all(dir);
}

TEST(HelpCompiler, RefusesFaultySources) {
  auto lines = [](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "y\n";
    return text;
  };
  struct Case {
    std::string source;
    const char* line;  // the line the message names
  };
  const Case cases[] = {
      {".topic A\n" + std::string(80, 'x') + "\n", "line 2:"},
      {".topic A\nx\n.topic a\n", "line 3:"},                        // given twice
      {".topic\n", "line 1:"},                                       // no name
      {".topic " + std::string(30, 'N') + "\n", "line 1:"},         // key over 31 bytes
      {".topic A\n" + lines(26), "line 1:"},                    // 26 lines
      {".topic A\nok {B}\nsee {" + std::string(29, 'L') + "}\n", "line 3:"},  // link of 31
  };
  for (const Case& c : cases) {
    std::string pages = "unchanged", index;
    const std::string error = compile_help_text(c.source, &pages, &index);
    EXPECT_EQ(error.compare(0, std::string(c.line).size(), c.line), 0) << error;
  }
  // 79 characters, 25 lines and a link of 30 characters are still accepted.
  std::string page = ".topic A\n{" + std::string(28, 'L') + "}" + std::string(49, 'z') + "\n";
  for (int i = 1; i < 25; ++i) page += std::string(79, 'z') + "\n";
  std::string pages, index;
  EXPECT_EQ(compile_help_text(page, &pages, &index), "");
  EXPECT_EQ(pages.size(), 25u * 80u + 2u);
  EXPECT_EQ(index, record("{A}", 0));
}

// The shipped help text compiles, has every page the workbench asks for, and
// every link on its pages leads to a page.
TEST(HelpCompiler, ShippedHelpTextIsComplete) {
  std::ifstream in(std::string(CORVANE_SOURCE_DIR) + "/help/zq.txt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string pages, index;
  ASSERT_EQ(compile_help_text(text.str(), &pages, &index), "");
  std::set<std::string> keys;
  for (size_t at = 0; at + 36 <= index.size(); at += 36) keys.insert(index.substr(at, 32).c_str());
  std::vector<std::string> wanted = {"{INDEX}", "{CONTENTS}", "{???}", "{M1}", "{M2}", "{M4}",
                                     "{M5}", "{M6}", "{M7}", "{M8}", "{M9}"};
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 18, 19, 20, 21, 22, 24, 25, 26, 27, 30, 31, 32, 33, 34}) {
    char key[16];
    std::snprintf(key, sizeof key, "{ERR%03d}", n);
    wanted.push_back(key);
  }
  for (const std::string& key : wanted) EXPECT_TRUE(keys.count(key)) << key;
  for (size_t open = pages.find('{'); open != std::string::npos; open = pages.find('{', open + 1)) {
    const size_t close = pages.find('}', open);
    ASSERT_NE(close, std::string::npos);
    std::string link = pages.substr(open, close - open + 1);
    EXPECT_EQ(link.find('\n'), std::string::npos) << "a link runs over its line: " << link;
    for (char& c : link) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(keys.count(link)) << link;
  }
  // The viewer's key line covers the 25th row: no page line may sit there.
  std::istringstream page_lines(pages);
  size_t lines = 0;
  for (std::string line; std::getline(page_lines, line);) {
    if (!line.empty() && line[0] == '\f') {
      lines = 0;
    } else {
      EXPECT_LT(++lines, 25u) << line;
    }
  }
}

}  // namespace
