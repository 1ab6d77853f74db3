// The shipped help answers what a newcomer asks: every command of the command
// table with a line of its own (reached from command mode and from error 3),
// the keys and the mouse of a graph, the options form, the macros, the user
// tasks, how the viewer shows the selected link; and links with their words.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/command_mode.h"
#include "automation/help_compiler.h"

namespace {

// The pages of the shipped help text, by key ("{M1}"), each without its end mark.
std::map<std::string, std::string> shipped_pages() {
  std::ifstream in(std::string(CORVANE_SOURCE_DIR) + "/help/zq.txt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string pages, index;
  EXPECT_EQ(compile_help_text(text.str(), &pages, &index), "");
  std::map<std::string, std::string> by_key;
  for (size_t at = 0; at + 36 <= index.size(); at += 36) {
    uint32_t offset = 0;
    for (int i = 3; i >= 0; --i) offset = offset << 8 | static_cast<unsigned char>(index[at + 32 + size_t(i)]);
    const size_t end = pages.find("\n\f\n", offset);
    by_key[index.substr(at, 32).c_str()] = pages.substr(offset, end == std::string::npos ? end : end - offset + 1);
  }
  return by_key;
}

bool links(const std::string& page, const std::string& key) { return page.find(key) != std::string::npos; }

TEST(HelpPages, EveryCommandHasALineReachedFromCommandModeAndError3) {
  auto pages = shipped_pages();
  const std::string commands = pages["{COMMANDS}"] + pages["{COMMANDS2}"];
  const std::string table = kCommandTable;
  for (size_t slot = 0; slot + 4 <= table.size(); slot += 4) {
    const std::string command = table.substr(slot, 3);
    if (command == "...") continue;  // the slot of no operation
    EXPECT_TRUE(links(commands, "\n  " + command + "  ")) << command << " has no line of its own";
  }
  for (const char* from : {"{CMDMODE}", "{ERR003}"}) {
    SCOPED_TRACE(from);
    EXPECT_TRUE(links(pages[from], "{COMMANDS}"));
    EXPECT_TRUE(links(pages[from], "{COMMANDS2}"));
  }
  EXPECT_TRUE(links(pages["{M1}"], "{CMDMODE}"));
}

TEST(HelpPages, TheKeysOfAGraphTheOptionsMacrosAndTasksHavePages) {
  auto pages = shipped_pages();
  const std::string& graph = pages["{GRAPH}"];
  for (char key : std::string("HCZGRSEQ"))
    EXPECT_TRUE(links(graph, std::string("\n  ") + key + "  ")) << "graph key " << key;
  for (const char* needs : {"zqhard000.png", "Printer type 1", "lower left corner", "upper right corner"})
    EXPECT_TRUE(links(graph, needs)) << needs;
  const std::string& cursor = pages["{GRAPHCURSOR}"];
  for (const char* key : {"Left / Right / Up / Down", "Ctrl+arrows", "Shift+arrows", "Return", "  Q  ", "left button",
                          "right button"})
    EXPECT_TRUE(links(cursor, key)) << key;
  EXPECT_TRUE(links(graph, "{GRAPHCURSOR}"));
  EXPECT_TRUE(links(pages["{M7}"], "{GRAPH}"));
  for (const char* field : {"Nb of points", "Printer type", "Screen mode", "Nb of textrows", "Window scheme",
                            "Datafile path", "Helpfile path", "Macros file path", "Usertasks path",
                            "Edit Graphical Parameters"})
    EXPECT_TRUE(links(pages["{OPTIONS}"], field)) << field;
  for (const char* word : {"FN01.mac", "SHFTFN01.mac", "CTRLFN01.mac", "ALTFN01.mac", "SLM", "learn.mac", "Ctrl + End"})
    EXPECT_TRUE(links(pages["{MACROS}"], word)) << word;
  for (const char* word : {"cx*.exe", "/corvane-PID-re", "/corvane-PID-settings"})
    EXPECT_TRUE(links(pages["{USERTASK}"], word)) << word;
  for (const char* key : {"{OPTIONS}", "{MACROS}", "{USERTASK}", "{GRAPH}"})
    EXPECT_TRUE(links(pages["{M1}"], key)) << key;
}

TEST(HelpPages, TheViewersPageSaysHowTheSelectedLinkIsShown) {
  const std::string page = shipped_pages()["{???}"];
  EXPECT_TRUE(links(page, "Every link is shown in inverse")) << page;
  EXPECT_TRUE(links(page, "block cursor sits on")) << page;
}

// A word of three letters or more, other than "see" and "also".
bool has_word(const std::string& text) {
  std::string word;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
      continue;
    }
    if (word.size() >= 3 && word != "see" && word != "also") return true;
    word.clear();
  }
  return false;
}

// The pages of the menus, the errors and the topics; the index is a table of
// numbers, and the acquisition's pages (M9, errors 8, 33, 34) and error 22's
// are worded with the instruments and the settings file.
TEST(HelpPages, LinksInRunningTextHaveTheirWordsBesideThem) {
  auto pages = shipped_pages();
  for (const char* key : {"{CMDMODE}", "{COMMANDS}", "{COMMANDS2}", "{GRAPH}", "{GRAPHCURSOR}", "{OPTIONS}",
                          "{MACROS}", "{USERTASK}", "{???}", "{CONTENTS}", "{M1}", "{M2}", "{M4}", "{M5}", "{M6}",
                          "{M7}", "{M8}", "{ERR001}", "{ERR002}", "{ERR003}", "{ERR004}", "{ERR005}", "{ERR006}",
                          "{ERR007}", "{ERR018}", "{ERR019}", "{ERR020}", "{ERR021}", "{ERR024}", "{ERR025}",
                          "{ERR026}", "{ERR027}", "{ERR030}", "{ERR031}", "{ERR032}"}) {
    SCOPED_TRACE(key);
    std::istringstream lines(pages[key]);
    for (std::string line; std::getline(lines, line);)
      for (size_t open = line.find('{'); open != std::string::npos; open = line.find('{', open + 1)) {
        const size_t close = line.find('}', open);
        ASSERT_NE(close, std::string::npos) << line;
        const size_t before = line.rfind('}', open) == std::string::npos ? 0 : line.rfind('}', open) + 1;
        const size_t next = line.find('{', close);
        const std::string after = line.substr(close + 1, next == std::string::npos ? std::string::npos : next - close - 1);
        EXPECT_TRUE(has_word(after) || has_word(line.substr(before, open - before)))
            << line.substr(open, close - open + 1) << " stands without words: " << line;
      }
  }
}

}  // namespace
