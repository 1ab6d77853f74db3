// The workbench in tmux under the settings terminal programs follow: the colours
// the terminal says it has (TERM's terminfo, COLORTERM, NO_COLOR) and the
// locale's character set (UTF-8, or ASCII with the terminal's line drawing).
// What the program writes is read from the pane's record of its bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/tmux_pane.h"

namespace {

const std::string kMainMenu = "Select main menu :";
const std::string kGraphKeys = "G S Enter Enter Enter Enter Enter Enter E";

// The parameters of every SGR sequence (ESC [ ... m) in `bytes`, each sequence
// as one string ("38;5;21").
std::vector<std::string> sgr_sequences(const std::string& bytes) {
  std::vector<std::string> out;
  for (size_t at = bytes.find("\x1B["); at != std::string::npos; at = bytes.find("\x1B[", at + 2)) {
    size_t end = at + 2;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';' || bytes[end] == ':'))
      ++end;
    if (end < bytes.size() && bytes[end] == 'm') out.push_back(bytes.substr(at + 2, end - at - 2));
  }
  return out;
}

// The numbers of the SGR sequences, with 38/48's colour forms told apart:
// "38;5" and "38;2" stand for 256-colour and direct colour.
std::set<std::string> sgr_words(const std::string& bytes) {
  std::set<std::string> words;
  for (const std::string& sequence : sgr_sequences(bytes)) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t semi; (semi = sequence.find(';', from)) != std::string::npos; from = semi + 1)
      parts.push_back(sequence.substr(from, semi - from));
    parts.push_back(sequence.substr(from));
    for (size_t k = 0; k < parts.size(); ++k) {
      if ((parts[k] == "38" || parts[k] == "48") && k + 1 < parts.size()) {
        words.insert(parts[k] + ";" + parts[k + 1]);
        k += parts[k + 1] == "5" ? 2 : parts[k + 1] == "2" ? 4 : 1;
        continue;
      }
      words.insert(parts[k].empty() ? "0" : parts[k]);
    }
  }
  return words;
}

bool is_colour_word(const std::string& w) {
  if (w.rfind("38;", 0) == 0 || w.rfind("48;", 0) == 0) return true;
  const int n = std::atoi(w.c_str());
  return (n >= 30 && n <= 49) || (n >= 90 && n <= 97) || (n >= 100 && n <= 107);
}

class TerminalConventions : public testing::Test {
 protected:
  void SetUp() override {
    if (TmuxPane::tmux_missing()) GTEST_SKIP() << "tmux is not installed";
  }

  // A fresh pane running the workbench with `environment` (VAR=value words).
  void start(const std::string& environment) {
    pane_ = std::make_unique<TmuxPane>();
    dir_ = pane_->directory() + "/work";
    ASSERT_EQ(mkdir(dir_.c_str(), 0700), 0);
    setup_work_dir(dir_);
    pane_->start("cd " + dir_ + " && exec env -u COLORTERM -u NO_COLOR -u LC_ALL -u LC_CTYPE -u CORVANE_UTF8 " +
                 "CORVANE_DISPLAY=terminal " + environment + " " + CORVANE_BINARY + " -l");
  }

  // Sends keys and waits for `text` on the screen.
  void step(const std::string& keys, const std::string& text) {
    if (!keys.empty()) pane_->send_keys(keys);
    ASSERT_TRUE(pane_->wait_for_text(text)) << "after " << keys << ":\n" << pane_->capture();
  }

  std::unique_ptr<TmuxPane> pane_;
  std::string dir_;
};

// The graph's colours, and the text screens', in the forms the terminal says it
// has: direct colour only where COLORTERM or terminfo (Tc) says so, 256 or 16
// or 8 as terminfo counts them (8: the bright ones as bold), none on a
// terminal without colours or under NO_COLOR, where the cursor's cell is
// reverse video.
TEST_F(TerminalConventions, ColoursAreThoseTheTerminalSays) {
  // Terminal descriptions that say direct colour: by tmux's Tc, and by RGB as
  // xterm-direct does (whose colours above 7 are 0xRRGGBB values).
  const std::string terminfo = std::string(testing::TempDir()) + "/corvane-terminfo";
  ASSERT_EQ(std::system(("mkdir -p " + terminfo).c_str()), 0);
  write_file(terminfo + "/direct.src", R"(corvane-tc|xterm-256color saying direct colour by Tc,
	Tc, use=xterm-256color,
corvane-rgb|xterm-256color of direct colour as xterm-direct,
	RGB, colors#0x1000000, pairs#0x10000,
	setab=\E[%?%p1%{8}%<%t4%p1%d%e48:2::%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:%p1%{255}%&%d%;m,
	setaf=\E[%?%p1%{8}%<%t3%p1%d%e38:2::%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:%p1%{255}%&%d%;m,
	use=xterm-256color,
)");
  ASSERT_EQ(std::system(("tic -x -o " + terminfo + " " + terminfo + "/direct.src").c_str()), 0);
  enum Depth { kNone, k8, k16, k256, kDirect };
  struct Case {
    std::string environment;
    Depth depth;
  };
  const Case cases[] = {
      {"TERM=xterm-256color", k256},
      {"TERM=screen-256color", k256},
      {"TERM=xterm-256color COLORTERM=truecolor", kDirect},
      {"TERM=screen-256color COLORTERM=24bit", kDirect},
      {"TERMINFO=" + terminfo + " TERM=corvane-tc", kDirect},
      {"TERMINFO=" + terminfo + " TERM=corvane-rgb", kDirect},
      {"TERM=xterm-direct", kDirect},  // RGB in the installed description (ncurses-term)
      {"TERM=tmux-256color", k256},
      {"TERM=xterm-16color", k16},
      {"TERM=xterm", k8},
      {"TERM=linux COLORTERM=truecolor", kDirect},
      {"TERM=vt220", kNone},
      {"TERM=vt100 COLORTERM=truecolor", kNone},
      {"TERM=xterm-256color COLORTERM=truecolor NO_COLOR=1", kNone},
      {"TERM=xterm-256color NO_COLOR=", k256},  // empty: no request
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment);
    start(c.environment);
    step("", kMainMenu);
    step("O", " Default options ");
    step("Escape", kMainMenu);
    step(kGraphKeys, "(Q)uit.");
    step("C Right", "Cursor X =");
    // The error box: bright white on red.
    step("Q", "Select interactive graphic menu :");
    step("Q Space", kMainMenu);
    step("C", "Enter a command");
    step("-l ABC", "Command not available.");
    const std::string bytes = pane_->output();
    const std::set<std::string> words = sgr_words(bytes);
    std::string seen;
    for (const std::string& w : words) seen += w + " ";
    EXPECT_EQ(words.count("38;2") > 0, c.depth == kDirect) << seen;
    EXPECT_EQ(words.count("38;5") > 0, c.depth == k256) << seen;
    bool any_colour = false, bright = false;
    for (const std::string& w : words) {
      any_colour = any_colour || is_colour_word(w);
      const int n = std::atoi(w.c_str());
      bright = bright || (n >= 90 && n <= 97) || (n >= 100 && n <= 107);
    }
    EXPECT_EQ(any_colour, c.depth != kNone) << seen;
    // A colour number of 8..15 read as a direct colour would be next to black.
    for (const std::string& w : words) EXPECT_EQ(w.find(":2::0:0:"), std::string::npos) << w;
    if (c.depth == k8) {
      EXPECT_FALSE(bright) << seen;
      EXPECT_TRUE(words.count("1")) << "no bold for the bright colours: " << seen;
    }
    if (c.depth == kNone) {
      EXPECT_TRUE(words.count("7")) << "the cursor's cell is not reverse video: " << seen;
    }
  }
}

// The locale's character set: UTF-8 only where the codeset is UTF-8 or
// CORVANE_UTF8=1 says so; otherwise ASCII bytes alone, the frames in the
// terminal's line drawing, the graph in ASCII symbols.
TEST_F(TerminalConventions, CharactersFollowTheLocale) {
  // A Latin-1 locale of the test's own.
  const std::string locales = std::string(testing::TempDir()) + "/corvane-locales";
  const bool latin1 = std::system(("mkdir -p " + locales + " && localedef -i en_US -f ISO-8859-1 " + locales +
                                   "/en_US.ISO-8859-1 >/dev/null 2>&1").c_str()) == 0;
  struct Case {
    std::string environment;
    bool utf8;
  };
  std::vector<Case> cases = {
      {"LANG=C.UTF-8", true},
      {"LANG=C", false},
      {"LANG=POSIX", false},
      {"LANG=C CORVANE_UTF8=1", true},
  };
  if (latin1) cases.push_back({"LOCPATH=" + locales + " LANG=en_US.ISO-8859-1", false});
  else ADD_FAILURE() << "no Latin-1 locale could be made (localedef, the locales package)";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment);
    start("TERM=xterm-256color " + c.environment);
    step("", kMainMenu);
    step("O", " Default options ");
    // tmux's capture keeps the line drawing's letters (l corner, q line) as they came.
    const std::string dialog = pane_->capture();
    EXPECT_NE(dialog.find(c.utf8 ? "┌ Default options ─" : "l Default options q"), std::string::npos) << dialog;
    step("Escape", kMainMenu);
    step(kGraphKeys, "(Q)uit.");
    const std::string graph = pane_->capture();
    const bool braille = graph.find("\xE2\xA0") != std::string::npos || graph.find("\xE2\xA1") != std::string::npos ||
                         graph.find("\xE2\xA2") != std::string::npos || graph.find("\xE2\xA3") != std::string::npos;
    EXPECT_EQ(braille, c.utf8) << graph;
    const std::string bytes = pane_->output();
    size_t high = 0;
    for (char ch : bytes) high += static_cast<unsigned char>(ch) >= 0x80;
    if (c.utf8) {
      EXPECT_GT(high, 0u);
    } else {
      EXPECT_EQ(high, 0u) << "bytes beyond ASCII without UTF-8";
      EXPECT_NE(bytes.find("\x1B(0"), std::string::npos) << "the frames are not in the line drawing";
      EXPECT_NE(graph.find("_"), std::string::npos) << graph;  // the curve's ASCII symbols
    }
  }
}

}  // namespace
