// A soak of the real program in a real terminal: a seeded random key stream
// sent through tmux, going through every main-menu entry in a shuffled order,
// random keys inside (refused keys, dialogs, error boxes, help, graphs), a child
// command and a user task, the exit question, and resizes, some below 80 x 25.
// After every key the screen is read; the run fails when the program ends
// before its Q Y (a crash), when it no longer finds its way back to the main
// menu (a hang), or when the terminal is left unrestored after Q Y (stty
// modes, the alternate screen). CORVANE_SOAK_SECONDS and CORVANE_SOAK_SEED set
// the length and the seed (./soak.sh does); the keys sent are in soak.keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/tmux_pane.h"

namespace {

enum class State {
  kMainMenu, kSubmenu, kCommandMode, kErrorBox, kExitQuestion, kStrikeAnyKey,
  kHelp, kHelpQuestion, kGraph, kTooSmall, kEnded, kOther
};

bool has(const std::string& screen, const char* text) { return screen.find(text) != std::string::npos; }

State classify(const std::string& screen) {
  if (has(screen, "soak-exit ")) return State::kEnded;
  if (has(screen, "Please enlarge the terminal")) return State::kTooSmall;
  if (has(screen, "(A)cknowledge  or  (H)elp")) return State::kErrorBox;
  if (has(screen, "Exit from ZQ ! Are you sure")) return State::kExitQuestion;
  if (has(screen, "Strike any key")) return State::kStrikeAnyKey;
  if (has(screen, "Do you want some help?")) return State::kHelpQuestion;
  if (has(screen, "Select help :")) return State::kHelp;
  if (has(screen, "Select interactive graphic menu")) return State::kGraph;
  const bool framed = has(screen, "\xE2\x94\x8C") || has(screen, "\xE2\x95\x94");  // a window's corner
  if (has(screen, "Enter a command") && !has(screen, "Select main menu")) return State::kCommandMode;
  if (framed) return State::kOther;
  if (has(screen, "Select main menu :")) return State::kMainMenu;
  if (has(screen, "submenu :")) return State::kSubmenu;
  return State::kOther;
}

// Keys in tmux's names; letters and digits go as they are.
const std::vector<std::string> kRandomKeys = {
    "Enter", "Enter", "Escape", "Space", "Space", "Tab", "BTab", "BSpace", "Up", "Down", "Left",
    "Right", "Home", "End", "PPage", "NPage", "IC", "DC", "F1", "F3", "C-c", "C-z", "C-End", "M-x",
    "0", "1", "2", "5", "9", "-", "+", ",", "?", "*", "#"};
const std::string kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
const std::string kMainMenu = "IGAFPTLMCORUEDHQ";

class Soak {
 public:
  Soak(TmuxPane& pane, unsigned seed, std::string dir) : pane_(pane), random_(seed), dir_(std::move(dir)) {}

  std::string screen() { return pane_.capture(); }

  // Sends one key and waits (briefly, by polling) until the screen has settled.
  std::string press(const std::string& key, bool literal = false) {
    const std::string before = screen();
    if (literal) pane_.send_keys("-l " + shell_quoted(key));
    else pane_.send_keys(key);
    log_.push_back(key);
    if (log_.size() > 40) log_.pop_front();
    keys_file_ << (literal ? "text " : "key ") << key << "\n";
    // A refused key changes nothing: it is given a tenth of a second.
    const auto start = std::chrono::steady_clock::now();
    std::string now = screen();
    while (now == before && std::chrono::steady_clock::now() < start + std::chrono::milliseconds(100))
      now = screen();
    // A change is read once it holds still.
    for (std::string last; now != last && std::chrono::steady_clock::now() < start + std::chrono::seconds(2);) {
      last = now;
      now = screen();
    }
    return now;
  }

  std::string recent_keys() const {
    std::string text;
    for (const std::string& k : log_) text += "[" + k + "]";
    return text;
  }

  // Back to the main menu, answering whatever is shown; false when the program
  // stops answering (nothing changes for many keys) or has ended.
  bool back_to_main_menu(std::string* why) {
    int unanswered = 0;
    for (int attempt = 0; attempt < 60; ++attempt) {
      std::string shown = screen();
      const State state = classify(shown);
      if (state == State::kMainMenu) return true;
      if (state == State::kEnded) {
        *why = "the program ended";
        return false;
      }
      std::string key = "Escape";
      switch (state) {
        case State::kErrorBox: key = "A"; break;
        case State::kExitQuestion: key = "N"; break;
        case State::kStrikeAnyKey: key = "Space"; break;
        case State::kHelp: case State::kGraph: key = "Q"; break;
        case State::kHelpQuestion: key = "N"; break;
        case State::kSubmenu: key = "Space"; break;
        case State::kCommandMode: press("SME", true); key = "Enter"; break;
        case State::kTooSmall: key = ""; break;
        default: {
          // A dialog: Esc leaves it; when Esc changes nothing, try the other answers.
          static const char* const kTries[] = {"Escape", "Enter", "A", "Space", "Q", "N"};
          key = kTries[unanswered % 6];
        }
      }
      std::string after;
      if (key.empty()) {
        // The program redraws once it reads the terminal again (within a tick).
        resize(80, 25);
        TmuxPane::wait_for([&] { return screen() != shown; }, 3);
        after = screen();
      } else {
        after = press(key);
      }
      unanswered = after == shown ? unanswered + 1 : 0;
      if (unanswered >= 12) {
        *why = "twelve keys changed nothing";
        return false;
      }
    }
    *why = "sixty keys did not reach the main menu";
    return false;
  }

  // One main-menu entry, then a few random keys inside it.
  void visit(char entry, int number) {
    switch (entry) {
      case 'D': {  // a child command whose output is shown until a key
        press("D");
        // Short enough for the command field (52 characters) at every number.
        const std::string marker = "child-" + std::to_string(number);
        press("echo " + marker + " >>children.log; echo " + marker, true);
        press("Enter");
        return;
      }
      case 'U':
        press("U");
        press("cxsoak", true);
        press("Enter");
        return;
      case 'C':
        press("C");
        press(std::string(1, kLetters[pick(26)]) + "BC", true);  // mostly unknown: error 3
        press("Enter");
        break;
      case 'Q':
        press("Q");
        press("N");
        return;
      default:
        press(std::string(1, entry));
    }
    const int keys = 1 + pick(12);
    for (int i = 0; i < keys; ++i) {
      const State state = classify(screen());
      if (state == State::kMainMenu || state == State::kEnded) return;
      if (pick(3) == 0) {
        const std::string letter(1, kLetters[pick(int(kLetters.size()))]);
        press(letter, true);
      } else {
        press(kRandomKeys[size_t(pick(int(kRandomKeys.size())))]);
      }
    }
  }

  char next_entry() {
    if (deck_.empty()) {
      deck_.assign(kMainMenu.begin(), kMainMenu.end());
      std::shuffle(deck_.begin(), deck_.end(), random_);
    }
    const char entry = deck_.back();
    deck_.pop_back();
    return entry;
  }

  void resize(int columns, int rows) {
    pane_.resize(columns, rows);
    keys_file_ << "resize " << columns << "x" << rows << "\n";
  }
  void maybe_resize() {
    static const int kSizes[][2] = {{100, 30}, {70, 20}, {80, 25}, {132, 43}, {79, 25}};
    const auto& size = kSizes[pick(5)];
    resize(size[0], size[1]);
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  int children_seen() const {
    std::istringstream log(read_file(dir_ + "/children.log"));
    int count = 0;
    for (std::string line; std::getline(log, line);) count += line.rfind("child-", 0) == 0;
    return count;
  }
  std::string keys_written() const { return keys_file_.str(); }

 private:
  TmuxPane& pane_;
  std::mt19937 random_;
  std::string dir_;
  std::vector<char> deck_;
  std::deque<std::string> log_;
  std::ostringstream keys_file_;
};

double soak_seconds() {
  const char* text = std::getenv("CORVANE_SOAK_SECONDS");
  return text ? std::atof(text) : 20.0;
}

unsigned soak_seed() {
  const char* text = std::getenv("CORVANE_SOAK_SEED");
  return text ? unsigned(std::strtoul(text, nullptr, 10)) : 1u;
}

// The stty settings but the first line (speed, rows and columns).
std::string modes_of(const std::string& stty) { return stty.substr(std::min(stty.size(), stty.find('\n') + 1)); }

TEST(TerminalSoak, RandomKeysThroughEveryMenuNeverCrashHangOrLeaveTheTerminalRaw) {
  if (!!TmuxPane::tmux_missing()) GTEST_SKIP() << "tmux is not installed";
  const std::string dir = make_temp_dir();
  setup_work_dir(dir);
  write_file(dir + "/cxsoak.exe", "#!/bin/sh\nexit 0\n");
  std::filesystem::permissions(dir + "/cxsoak.exe", std::filesystem::perms::owner_all);
  std::filesystem::create_directory(dir + "/empty-path");
  const unsigned seed = soak_seed();
  SCOPED_TRACE("seed " + std::to_string(seed) + " (CORVANE_SOAK_SEED), keys in " + dir + "/soak.keys");

  TmuxPane pane;
  // The workbench finds no program on its PATH: a child command of random
  // letters runs nothing but shell builtins. The serial device does not exist,
  // so an acquisition ends in its error box.
  pane.start("cd " + dir + " && stty -a >stty.before && PATH=" + dir + "/empty-path CORVANE_SERIAL=" + dir +
             "/no-such-port CORVANE_DISPLAY=terminal " + CORVANE_BINARY + " -l; echo \"soak-exit $?\"; "
             "stty -a >stty.after; echo soak-restored; exec sleep 3600");
  ASSERT_TRUE(pane.wait_for_history_text("Select main menu :")) << pane.capture();

  Soak soak(pane, seed, dir);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(soak_seconds());
  int visits = 0;
  std::string why;
  bool answering = true;
  while (std::chrono::steady_clock::now() < end) {
    if (soak.pick(8) == 0) soak.maybe_resize();
    soak.visit(soak.next_entry(), visits++);
    soak.resize(80, 25);
    answering = soak.back_to_main_menu(&why);
    if (!answering) break;
  }
  write_file(dir + "/soak.keys", soak.keys_written());
  ASSERT_TRUE(answering) << why << " after " << visits << " visits; last keys " << soak.recent_keys()
                         << "\n" << pane.history();
  EXPECT_GE(visits, int(kMainMenu.size())) << "every main-menu entry at least once";
  EXPECT_GT(soak.children_seen(), 0) << "the child command ran";

  soak.press("Q");
  soak.press("Y");
  ASSERT_TRUE(pane.wait_for_history_text("soak-restored")) << pane.history();
  const std::string history = pane.history();
  EXPECT_NE(history.find("soak-exit 0"), std::string::npos) << history;
  EXPECT_EQ(pane.format("#{alternate_on}"), "0");
  const std::string before = read_file(dir + "/stty.before"), after = read_file(dir + "/stty.after");
  EXPECT_NE(after.find(" icanon "), std::string::npos) << after;
  EXPECT_EQ(modes_of(after), modes_of(before));
  if (!HasFailure()) std::filesystem::remove_all(dir);  // kept to look into otherwise
}

}  // namespace
