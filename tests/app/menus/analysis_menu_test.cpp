// The analysis submenu: its text, the operation behind every key, Esc showing
// it again, and the keys that leave it.
#include "app/menus/analysis_menu.h"

#include "analysis/analysis_fixture.h"

namespace {

class AnalysisMenuTest : public AnalysisTest {
 protected:
  void load() {
    fill(0, {{1, 2}, {3, 4}, {-1, 0.5}, {2, -2}, {0, 1}, {5, 5}, {-3, 1}, {1, 1}}, 'F');
    fill(1, {{3, 4}, {1, -1}, {2, 0}, {0.5, 0.5}, {1, 1}, {-2, 1}, {4, 4}, {1, -3}}, 'F');
    set_description(memory(0).descriptor, "zero");
    set_description(memory(1).descriptor, "one");
  }
};

TEST_F(AnalysisMenuTest, ShowsItsFourLinesFromRow19) {
  start("<dump> ");
  analysis_menu();
  const auto rows = dump_rows(0);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[18], "Select Analysis submenu :");
  EXPECT_EQ(rows[19], "(A)dd   (S)ubstract   multipl(Y)   d(I)vide   (F)actor   (C)omplex");
  EXPECT_EQ(rows[20], "con(V)olution   (D)econvolution    c(R)oss_correlation   a(U)to_correlation");
  EXPECT_EQ(rows[21], "(P)rint_Memory  m(O)dify_Memory   (E)xecute_an_autoplot  (M)emory");
}

// Every key runs its operation on the active memory and the menu comes back;
// the description tells which operation ran.
TEST_F(AnalysisMenuTest, EachKeyRunsItsOperation) {
  struct Case {
    const char* keys;
    const char* description;
  };
  const Case cases[] = {
      {"a ", "ADD : [0] + [1]"},         {"S ", "SUB : [0] - [1]"},
      {"Y ", "MUL : [0] * [1]"},         {"I ", "DIV : [0] / [1]"},
      {"F2<Enter> ", "FACTOR"},          {"C  ", "COMPLEX OP"},
      {"V ", "CONVOL [0] WITH [1]"},     {"D ", "DECONV : [0] BY [1]"},
      {"R ", "CROSSCOR [0] BY [1]"},     {"U<Enter> ", "AUTOCORRELATION"},
      {"P<Enter>  ", "zero"},            {"O<Enter><Esc> ", ""},
      {"EQ<Esc>Hx ", "zero"},
      // E (the autoplot, left with Q), Esc and H keep the submenu: the next key still
      // reaches it (after H, the key that takes the missing help files' message away).
      {"EQA ", "ADD : [0] + [1]"},       {"<Esc>A ", "ADD : [0] + [1]"},
      {"HxA ", "ADD : [0] + [1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    start(c.keys);
    load();
    analysis_menu();
    EXPECT_STREQ(memory(0).descriptor.description, c.description);
    EXPECT_STREQ(memory(1).descriptor.description, "one");
    EXPECT_EQ(session.active_memory, 0);
    EXPECT_FALSE(keys_left());  // the menu came back after the operation and read the space
  }
}

TEST_F(AnalysisMenuTest, MemoryKeyTogglesTheTargetOfTheNextOperation) {
  start("MA ");
  load();
  analysis_menu();
  EXPECT_EQ(session.active_memory, 1);
  EXPECT_STREQ(memory(0).descriptor.description, "zero");
  EXPECT_STREQ(memory(1).descriptor.description, "ADD : [0] + [1]");
  EXPECT_DOUBLE_EQ(memory(1).re[0], 4.0);
  EXPECT_DOUBLE_EQ(memory(1).im[0], 6.0);
}

// Space and every key the menu does not list leave it; the key after stays unread.
TEST_F(AnalysisMenuTest, UnlistedKeysLeave) {
  for (const char* keys : {" A", "XA", "<Enter>A", "<F10>A", "<Up>A"}) {
    SCOPED_TRACE(keys);
    start(keys);
    load();
    analysis_menu();
    EXPECT_STREQ(memory(0).descriptor.description, "zero");
    EXPECT_TRUE(keys_left());
  }
}

}  // namespace
