// The help viewer on a small hand-written pair of help files: the page shown on
// the second video page, link selection and Enter, index and contents keys,
// typed topics, the history, missing topics and missing or broken files.
#include "automation/help.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "automation/error_box.h"
#include "core/system_parameters.h"
#include "support/headless_test.h"
#include "support/screen.h"
#include "ui/keyboard.h"

namespace {

const std::string kPrompt =
    "Select help : (T)opic, (I)ndex, (C)ontents, (P)revious, (N)ext, (Q)uit ....";

// The pages, in file order; the last one runs to the end of the file.
struct HandPage {
  const char* key;
  std::string text;
};
const std::vector<HandPage> kPages = {
    {"{INDEX}", "Index page\nSee {M1} and {ERR026} here.\n\f\n"},
    {"{M1}", "Main menu help\nBack to {index}\n\f\n"},
    {"{M}", "Wrong page: a key that is only a prefix\n\f\n"},
    {"{ERR026}", "Error 26 page\nno links here\n\f\n"},
    {"{???}", "Missing topic page\n\fthis line ends the page\n"},
    {"{CONTENTS}", "Contents page\n{M1}"},
};

// Writes zq.hlp and zq.hl2 byte by byte; `cut` drops bytes from the index's end.
void write_help_files(const std::string& prefix, size_t cut = 0) {
  std::string text, index;
  for (const HandPage& page : kPages) {
    const uint32_t offset = static_cast<uint32_t>(text.size());
    std::string record(page.key);
    record.resize(32, '\0');
    for (int i = 0; i < 4; ++i) record += static_cast<char>((offset >> (8 * i)) & 0xFF);
    index += record;
    text += page.text;
  }
  index.resize(index.size() - cut);
  std::ofstream(prefix + "zq.hlp", std::ios::binary) << text;
  std::ofstream(prefix + "zq.hl2", std::ios::binary) << index;
}

class HelpViewer : public HeadlessTest {
 protected:
  // Starts on a key script with the help files in the working directory and a
  // recognisable workbench screen on page 0.
  void start_with_files(const std::string& keys) {
    write_help_files("");
    start(keys);
    for (int i = 0; i < pc::text_columns() * pc::text_rows(); ++i)
      pc::text_page(0)[i] = pc::Cell{static_cast<uint8_t>('a' + i % 26), 0x1E};
    pc::set_cursor(0, 3, 4);
    pc::set_cursor_shape(2, 5);
  }
  bool page0_untouched() const {
    for (int i = 0; i < pc::text_columns() * pc::text_rows(); ++i) {
      const pc::Cell c = pc::text_page(0)[i];
      if (c.ch != 'a' + i % 26 || c.attr != 0x1E) return false;
    }
    return true;
  }
  // First row of every dump taken: the title line of each page seen.
  std::vector<std::string> titles() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < dumps.size(); ++i) out.push_back(dump_row(i, 0));
    return out;
  }
};

TEST_F(HelpViewer, ShowsPageOnSecondVideoPageAndLeavesWorkbenchScreenAlone) {
  start_with_files("<dump>Q");
  help_viewer("m1");  // lower case finds {M1}
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_EQ(dump_row(0, 0), "Main menu help");
  EXPECT_EQ(dump_row(0, 1), "Back to {index}");
  EXPECT_EQ(dump_row(0, 2), "");
  EXPECT_EQ(dump_row(0, 24), kPrompt);
  EXPECT_NE(dumps[0].find("page=1"), std::string::npos) << dumps[0].substr(0, 80);
  EXPECT_EQ(dump_cursor(0), std::make_pair(2, 9));  // on the '{' of the first link
  // Link text inverse, braces and plain text normal.
  const pc::Cell* shown = pc::text_page(1) + 80;
  EXPECT_EQ(shown[0].attr, 0x07);
  EXPECT_EQ(shown[8].attr, 0x07);  // '{'
  for (int c = 9; c < 14; ++c) EXPECT_EQ(shown[c].attr, 0x70) << c;
  EXPECT_EQ(shown[14].ch, '}');
  EXPECT_EQ(shown[14].attr, 0x07);
  // Back on the workbench page exactly as it was, cursor shape restored.
  EXPECT_EQ(pc::active_page(), 0);
  EXPECT_TRUE(page0_untouched());
  int start = 0, end = 0, row = 0, column = 0;
  pc::get_cursor_shape(&start, &end);
  pc::get_cursor(0, &row, &column);
  EXPECT_EQ(std::make_pair(start, end), std::make_pair(2, 5));
  EXPECT_EQ(std::make_pair(row, column), std::make_pair(3, 4));
}

TEST_F(HelpViewer, LinkKeysIndexAndContents) {
  struct Case {
    const char* keys;
    const char* title;
    std::pair<int, int> cursor;  // where the selection sits on that page
  };
  const Case cases[] = {
      {"<Enter>", "Main menu help", {2, 9}},
      {"<Tab><Enter>", "Error 26 page", {1, 1}},
      {"<Tab><Tab><Enter>", "Main menu help", {2, 9}},  // the ring wraps forward
      {"<S-Tab><Enter>", "Error 26 page", {1, 1}},      // and backward
      {"<Tab><S-Tab><Enter>", "Main menu help", {2, 9}},
      {"<Enter>I", "Index page", {2, 5}},
      {"<Enter><Tab><Enter>", "Index page", {2, 5}},  // a lone link stays selected
      {"c", "Contents page", {2, 1}},
      {"x<Tab><Enter>", "Error 26 page", {1, 1}},  // another key only beeps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    start_with_files(std::string(c.keys) + "<dump>Q");
    const int beeps = pc::beep_count();
    help_viewer("INDEX");
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dump_row(0, 0), c.title);
    EXPECT_EQ(dump_cursor(0), c.cursor);
    EXPECT_EQ(pc::beep_count() - beeps, c.keys[0] == 'x' ? 1 : 0);
  }
}

TEST_F(HelpViewer, CursorFollowsTabAndShiftTab) {
  start_with_files("<dump><Tab><dump><Tab><dump><S-Tab><dump>Q");
  help_viewer("index");
  ASSERT_EQ(dumps.size(), 4u);
  EXPECT_EQ(dump_cursor(0), std::make_pair(2, 5));   // {M1}
  EXPECT_EQ(dump_cursor(1), std::make_pair(2, 14));  // {ERR026}
  EXPECT_EQ(dump_cursor(2), std::make_pair(2, 5));   // wrapped to {M1}
  EXPECT_EQ(dump_cursor(3), std::make_pair(2, 14));  // back to {ERR026}
}

TEST_F(HelpViewer, HistoryBackAndForward) {
  // INDEX -> M1 -> INDEX, then back twice, once more (beep), forward three times.
  start_with_files("<Enter><Enter>P<dump>P<dump>P<dump>N<dump>N<dump>N<dump>Q");
  const int beeps = pc::beep_count();
  help_viewer("INDEX");
  const std::vector<std::string> expected = {"Main menu help", "Index page", "Index page",
                                             "Main menu help", "Index page", "Index page"};
  EXPECT_EQ(titles(), expected);
  EXPECT_EQ(pc::beep_count() - beeps, 2);
}

TEST_F(HelpViewer, HistoryGrowsOnlyAtItsTop) {
  // INDEX, M1, back to INDEX, follow {ERR026}: it goes after M1, so P shows M1.
  start_with_files("<Enter>P<Tab><Enter><dump>P<dump>P<dump>Q");
  help_viewer("INDEX");
  const std::vector<std::string> expected = {"Error 26 page", "Main menu help", "Index page"};
  EXPECT_EQ(titles(), expected);
}

TEST_F(HelpViewer, TwentyOnePagesKeepFirstNineteenAndLatest) {
  // Pages 1..20 alternate INDEX and M1; the 21st (contents) overwrites entry 19.
  std::string keys;
  for (int i = 0; i < 19; ++i) keys += "<Enter>";
  keys += "C<dump>N<dump>P<dump>P<dump>N<dump>N<dump>Q";
  start_with_files(keys);
  const int beeps = pc::beep_count();
  help_viewer("INDEX");
  // Entry 18 is page 19 (INDEX), entry 17 is page 18 (M1).
  const std::vector<std::string> expected = {"Contents page", "Contents page", "Index page",
                                             "Main menu help", "Index page", "Contents page"};
  EXPECT_EQ(titles(), expected);
  EXPECT_EQ(pc::beep_count() - beeps, 1);
}

TEST_F(HelpViewer, TypedTopic) {
  start_with_files("Tmx<BS>1<dump><Enter><dump>Q");
  help_viewer("INDEX");
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_EQ(dump_row(0, 9), "Topic : m1");
  EXPECT_EQ(dump_row(0, 0), "");
  EXPECT_EQ(dump_row(1, 0), "Main menu help");
}

TEST_F(HelpViewer, MissingTopicOffersHelpPage) {
  start_with_files("<dump>Y<dump>Q");
  help_viewer("nosuch");
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_EQ(dump_row(0, 4), " Topic '{NOSUCH}' not found !");
  EXPECT_EQ(dump_row(0, 19), " Do you want some help? [ Y,N ]");
  // The {???} page ends at its form-feed line: the text after the form feed is not shown.
  EXPECT_EQ(dump_row(1, 0), "Missing topic page");
  EXPECT_EQ(dump_row(1, 1), "");
  EXPECT_EQ(pc::active_page(), 0);
}

TEST_F(HelpViewer, PageWithoutLinksLooksUpTheEmptyTopic) {
  // {ERR026} has no braces: Tab selects nothing, Enter reports the empty topic;
  // a key other than Y leaves the viewer.
  start_with_files("<Tab><dump><Enter><dump>n");
  help_viewer("err026");
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_EQ(dump_cursor(0), std::make_pair(1, 1));
  EXPECT_EQ(dump_row(1, 4), " Topic '' not found !");
  EXPECT_EQ(pc::active_page(), 0);
  EXPECT_TRUE(page0_untouched());
}

TEST_F(HelpViewer, UnavailableHelpPrintsOnTheConsole) {
  struct Case {
    const char* name;
    bool write_files;
    size_t cut;  // bytes dropped from the index's end
    int mode;
    const char* first_line;
  };
  const Case cases[] = {
      {"no files", false, 0, 3, "Help files not found or not enough memory !"},
      {"index cut short", true, 5, 3, "Help files not found or not enough memory !"},
      {"one video page", true, 0, 7, "Graphics Hardware not supported !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove("zq.hlp");
    std::remove("zq.hl2");
    if (c.write_files) write_help_files("", c.cut);
    start("<dump>x");  // the lines stay until a key; that key is taken
    pc::set_video_mode(c.mode);
    help_viewer("M1");
    EXPECT_EQ(pc::active_page(), 0);
    ASSERT_EQ(dumps.size(), 1u) << "no key was waited for";
    EXPECT_EQ(dump_row(0, 0).substr(0, std::string(c.first_line).size()), c.first_line);
    EXPECT_EQ(dump_row(0, 1).substr(0, 37), "Hypertext help system not available !");
    EXPECT_EQ(screen_row(0).substr(0, std::string(c.first_line).size()), c.first_line);
    uint16_t left_over = 0;
    EXPECT_FALSE(pc::poll_key(&left_over)) << "the key was left for the caller";
  }
}

TEST_F(HelpViewer, FilesAreFoundUnderTheHelpPath) {
  std::filesystem::create_directory("helpdir");
  write_help_files("helpdir/");
  start("<dump>Q");
  std::snprintf(params.help_path, sizeof params.help_path, "helpdir/");
  help_viewer("CONTENTS");
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_EQ(dump_row(0, 0), "Contents page");
  EXPECT_EQ(dump_row(0, 1), "{M1}");  // the last page runs to the end of the file
}

TEST_F(HelpViewer, ErrorBoxHelpKeyOpensTheErrorPage) {
  start_with_files("h<dump>qa");
  const ErrorBoxHooks saved = error_box_hooks;
  error_box_hooks.open_help = help_viewer;
  report_error(26, "I/O Error with file 'x' !");
  error_box_hooks = saved;
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_EQ(dump_row(0, 0), "Error 26 page");
}

// When the viewer cannot open, the error box's H leaves the box whole: its
// frame, code and lines stay, the reason shows on the box's free last row.
TEST_F(HelpViewer, ErrorBoxHelpWithoutTheViewerKeepsTheBoxWhole) {
  struct Case {
    const char* name;
    bool write_files;
    int mode;
    std::string reason;
  };
  const Case cases[] = {
      {"no files", false, 3, "Help files not found or not enough memory !"},
      {"one video page", true, 7, "Graphics Hardware not supported !"},
  };
  const ErrorBoxHooks saved = error_box_hooks;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove("zq.hlp");
    std::remove("zq.hl2");
    if (c.write_files) write_help_files("");
    start("<dump>h<dump>h<dump>a");
    pc::set_video_mode(c.mode);
    error_box_hooks.open_help = help_viewer;
    report_error(3, "Command not available.");
    ASSERT_EQ(dumps.size(), 3u);
    const std::vector<std::string> before = dump_rows(0), after = dump_rows(1);
    ASSERT_EQ(before.size(), after.size());
    const size_t free_row = 23;  // the box's interior runs from row 20 to row 23
    EXPECT_EQ(before[free_row], "\xE2\x94\x82" + std::string(78, ' ') + "\xE2\x94\x82");
    EXPECT_EQ(after[free_row],
              "\xE2\x94\x82 " + c.reason + std::string(77 - c.reason.size(), ' ') + "\xE2\x94\x82");
    for (size_t row = 0; row < before.size(); ++row) {
      if (row == free_row) continue;
      EXPECT_EQ(after[row], before[row]) << "row " << row;
    }
    EXPECT_EQ(dump_rows(2), after);  // a second H shows the same
  }
  error_box_hooks = saved;
}

TEST_F(HelpViewer, TopicPromptHandsTheTypedTopicToTheViewer) {
  start_with_files("m1<Enter><dump>Q");
  help_command();
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_EQ(dump_row(0, 0), "Main menu help");
}

}  // namespace
