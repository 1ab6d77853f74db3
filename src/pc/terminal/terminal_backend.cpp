// The terminal backend: the visible text page drawn through ncurses with a shadow
// of the last cells shown, so that only changed cells are touched; graphics
// screens through the graph presenter; the hardware cursor; keys and mouse
// reports through the key decoder; the tick clock, the bell; the terminal
// given back at every exit; and a command's output kept on the terminal's own
// screen until a key is typed. It follows what the terminal says of itself:
// the locale's character set, its colours (none under NO_COLOR), and Ctrl-Z
// stops it as any terminal program. Rows and columns are 0-based, the page's
// cell (r, c) at the terminal's line r, column c.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "pc/codepage.h"
#include "pc/screen_copy.h"
#include "pc/terminal/cell_style.h"
#include "pc/terminal/character_set.h"
#include "pc/terminal/graph_presenter.h"
#include "pc/terminal/graphics_choice.h"
#include "pc/terminal/key_decoder.h"
#include "pc/terminal/sixel_limit.h"
#include "pc/terminal/terminal_backend.h"
#include "pc/terminal/terminal_clock.h"
#include "pc/terminal/terminal_fitness.h"
#include "pc/terminal/terminal_restore.h"

namespace pc::terminal {
namespace {

constexpr int kInputWaitMs = 55;   // about one tick
constexpr int kEscapeWaitMs = 25;  // a lone Esc is the Esc key after this
// Mouse reports of every motion and button, in the SGR form (xterm modes 1003, 1006).
constexpr const char* kMouseOn = "\x1B[?1003h\x1B[?1006h";
constexpr const char* kMouseOff = "\x1B[?1006l\x1B[?1003l";
// Deletes every kitty image, its data too.
constexpr const char* kKittyDeleteAll = "\x1B_Ga=d,d=A\x1B\\";

// Bytes from ncurses' input queue; with keypad mode off ncurses hands over the
// terminal's bytes as they come, and reports a size change as KEY_RESIZE.
// While a command's output is shown ncurses is left alone (its reading would
// bring the workbench's screen back): the bytes are read from the terminal itself.
class CursesByteSource final : public ByteSource {
 public:
  int get(int timeout_ms) override {
    if (!pushed_.empty()) {
      int byte = pushed_.back();
      pushed_.pop_back();
      return byte;
    }
    if (direct_fd_ >= 0) return get_direct(timeout_ms);
    wtimeout(stdscr, timeout_ms);
    int c = wgetch(stdscr);
    if (c == KEY_RESIZE) return kResized;
    if (c < 0 || c > 255) return kNoInput;
    return c;
  }
  void unget(int byte) override { pushed_.push_back(byte); }
  void drop_all() { pushed_.clear(); }
  // Reads from `fd` itself from now on; -1 goes back to ncurses.
  void read_directly(int fd) { direct_fd_ = fd; }

 private:
  int get_direct(int timeout_ms) {
    pollfd p{direct_fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return kNoInput;  // nothing, or a signal (a resize)
    unsigned char byte;
    return read(direct_fd_, &byte, 1) == 1 ? byte : kNoInput;
  }

  std::vector<int> pushed_;
  int direct_fd_ = -1;
};

// Keys the terminal's description names; they take precedence over the built-in
// reading of the same bytes.
struct TerminfoKey {
  const char* capability;
  NamedKey key;
  int modifiers;
};

constexpr TerminfoKey kTerminfoKeys[] = {
    {"kf1", NamedKey::kF1, 0},        {"kf2", NamedKey::kF2, 0},
    {"kf3", NamedKey::kF3, 0},        {"kf4", NamedKey::kF4, 0},
    {"kf5", NamedKey::kF5, 0},        {"kf6", NamedKey::kF6, 0},
    {"kf7", NamedKey::kF7, 0},        {"kf8", NamedKey::kF8, 0},
    {"kf9", NamedKey::kF9, 0},        {"kf10", NamedKey::kF10, 0},
    {"kf11", NamedKey::kF11, 0},      {"kf12", NamedKey::kF12, 0},
    {"kcuu1", NamedKey::kUp, 0},      {"kcud1", NamedKey::kDown, 0},
    {"kcub1", NamedKey::kLeft, 0},    {"kcuf1", NamedKey::kRight, 0},
    {"khome", NamedKey::kHome, 0},    {"kend", NamedKey::kEnd, 0},
    {"kpp", NamedKey::kPageUp, 0},    {"knp", NamedKey::kPageDown, 0},
    {"kich1", NamedKey::kInsert, 0},  {"kdch1", NamedKey::kDelete, 0},
    {"kcbt", NamedKey::kTab, kShift},
    {"kUP5", NamedKey::kUp, kCtrl},   {"kDN5", NamedKey::kDown, kCtrl},
    {"kLFT5", NamedKey::kLeft, kCtrl}, {"kRIT5", NamedKey::kRight, kCtrl},
    {"kHOM5", NamedKey::kHome, kCtrl}, {"kEND5", NamedKey::kEnd, kCtrl},
    {"kPRV5", NamedKey::kPageUp, kCtrl}, {"kNXT5", NamedKey::kPageDown, kCtrl},
    {"kIC5", NamedKey::kInsert, kCtrl}, {"kDC5", NamedKey::kDelete, kCtrl},
    {"kUP3", NamedKey::kUp, kAlt},    {"kDN3", NamedKey::kDown, kAlt},
    {"kLFT3", NamedKey::kLeft, kAlt}, {"kRIT3", NamedKey::kRight, kAlt},
    {"kHOM3", NamedKey::kHome, kAlt}, {"kEND3", NamedKey::kEnd, kAlt},
    {"kPRV3", NamedKey::kPageUp, kAlt}, {"kNXT3", NamedKey::kPageDown, kAlt},
};

// A terminfo string without its "$<n>" padding marks, which only tputs reads.
std::string capability_text(const char* text) {
  std::string out;
  if (!text || text == reinterpret_cast<const char*>(-1)) return out;
  for (const char* p = text; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

std::string capability(const char* name) { return capability_text(tigetstr(name)); }

// ---- The locale, the colours and the stop ------------------------------------

// The locale's character set, as tmux takes it: UTF-8 only where the locale's
// codeset is UTF-8, unless CORVANE_UTF8=1 says the terminal has it (a C locale
// in a container): then a UTF-8 locale is taken for ncurses.
bool choose_locale() {
  if (!std::setlocale(LC_CTYPE, "")) std::setlocale(LC_CTYPE, "C");
  const char* forced = std::getenv("CORVANE_UTF8");
  if (utf8_wanted(nl_langinfo(CODESET), nullptr)) return true;
  if (!utf8_wanted(nullptr, forced)) return false;
  if (!std::setlocale(LC_CTYPE, "C.UTF-8") && !std::setlocale(LC_CTYPE, "en_US.UTF-8")) return false;
  return utf8_wanted(nl_langinfo(CODESET), nullptr);
}

// NO_COLOR (set and not empty): the terminal is used as one without colours.
bool no_colour_asked() {
  const char* value = std::getenv("NO_COLOR");
  return value && *value;
}

// Whether the terminal's description says it has direct colour (RGB or Tc,
// as a flag, a number or a string).
bool terminfo_has_direct_colour() {
  for (const char* name : {"RGB", "Tc"}) {
    if (tigetflag(name) > 0 || tigetnum(name) > 0) return true;
    const char* text = tigetstr(name);
    if (text && text != reinterpret_cast<const char*>(-1)) return true;
  }
  return false;
}

// The modes the workbench runs in: raw, but with the terminal's suspend
// character (Ctrl-Z) sending the stop signal, as in every terminal program;
// interrupt and quit stay keys. Without job control Ctrl-Z stays a key too:
// in the group of its session's leader (started by tmux, ssh or sh -c rather
// than by an interactive shell) no shell would ever continue the program.
bool let_the_suspend_character_stop(int fd, const termios& shell_modes) {
  if (shell_modes.c_cc[VSUSP] == _POSIX_VDISABLE) return false;
  if (getpgrp() == getsid(0)) return false;
  struct sigaction current;
  if (sigaction(SIGTSTP, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return false;
  termios modes;
  if (tcgetattr(fd, &modes) != 0) return false;
  modes.c_lflag |= ISIG;
  modes.c_cc[VINTR] = _POSIX_VDISABLE;
  modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  modes.c_cc[VSUSP] = shell_modes.c_cc[VSUSP];
  return tcsetattr(fd, TCSADRAIN, &modes) == 0;
}

// ------------------------------------------------------------------------------

class TerminalBackend;
TerminalBackend* active_backend = nullptr;  // the one whose terminal atexit gives back
void restore_at_exit();

class TerminalBackend final : public Backend {
 public:
  explicit TerminalBackend(const TerminalOptions& options) : options_(options) {}

  ~TerminalBackend() override {
    restore();
    if (screen_) delscreen(screen_);
  }

  bool is_terminal() const override { return true; }

  // A terminal whose description names mouse reports (kmous) has a mouse.
  bool has_mouse() override {
    if (!ensure_started()) return false;
    return !capability("kmous").empty();
  }

  void set_mouse_reporting(bool on) override {
    mouse_reporting_ = on;
    if (running()) write_raw(on ? kMouseOn : kMouseOff);
    if (armed_) {
      std::string reset = reset_sequence();
      update_terminal_restore(reset.data(), reset.size());
    }
    if (running()) update_suspend();
  }

  void present(const Screen& screen) override {
    if (!screen.display_ready || !ensure_started()) return;
    take_back_after_stop();
    remember(screen);
    if (!child_output_shown_) draw();  // a command's output stays until its key
  }

  bool poll_key(uint16_t* key) override {
    if (!ensure_started()) return false;
    take_back_after_stop();
    for (;;) {
      KeyEvent event = decoder_->next();
      if (event.kind == KeyEvent::kNone) return false;
      if (event.kind == KeyEvent::kResize) {
        on_resize();
        continue;
      }
      if (event.kind == KeyEvent::kMouse) {
        report_mouse(event);
        continue;
      }
      // A key typed on the request to enlarge the terminal would act on a
      // screen nobody sees: it is dropped, with the bell of a refused key.
      if (!child_output_shown_ && page_too_large()) {
        ::beep();
        continue;
      }
      // The key that was waited for under a command's output brings the
      // workbench's screen back before it is acted on.
      end_child_output();
      *key = event.code;
      return true;
    }
  }

  void wait_for_input(bool more_may_come, const Screen& screen) override {
    if (!ensure_started()) {
      sleep_for_ticks(1);
      return;
    }
    present(screen);
    // While the macro player feeds keys, only look whether the user typed one.
    int byte = source_.get(more_may_come ? 0 : kInputWaitMs);
    if (byte == kResized) on_resize();
    else if (byte != kNoInput) source_.unget(byte);
    take_back_after_stop();
  }

  void discard_typeahead() override {
    if (!running()) return;
    flushinp();
    source_.drop_all();
  }

  uint32_t ticks() override { return clock_.ticks(); }
  void sleep_ticks(uint32_t count) override { sleep_for_ticks(count); }
  DateTime now() override { return local_date_time(); }

  void tone(int frequency_hz, int duration_ticks) override {
    (void)frequency_hz;  // a terminal bell has no pitch
    if (running() && !child_output_shown_) {
      ::beep();  // ncurses: the terminal's bell (pc::beep would call back here)
    } else {
      int fd = fileno(options_.out);
      if (fd >= 0 && isatty(fd)) (void)!write(fd, "\a", 1);
    }
    // The PC's tone lasts its duration; the program's timing stays the same.
    if (duration_ticks > 0) sleep_for_ticks(uint32_t(duration_ticks));
  }

  // The terminal's height once it is in use; until then the PC's 25 rows.
  int display_rows() const override { return running() ? LINES : kTextRows; }

  void stop(int status, const Screen& screen) override {
    (void)status;
    bool shown = running();
    restore();
    // The PC screen stays as it was at the end; the terminal's normal screen
    // comes back instead, so the last line written (the farewell) is repeated there.
    if (shown && screen.display_ready) write_cursor_row(screen);
  }

  // The child gets the terminal in the modes it had before the workbench took
  // it, on the terminal's own screen; afterwards the workbench's modes come
  // back. Its screen is drawn again at once, or, when the child's output is to
  // be kept, once a key is typed (or end_child_output is called).
  int run_child(const char* path, const char* const* argv, bool keep_output) override {
    if (!running()) return spawn_and_wait(path, argv, false);
    end_child_output();
    def_prog_mode();
    terminal_with_child_ = true;  // a stop meanwhile leaves the terminal to the child
    update_suspend();
    if (mouse_reporting_) write_raw(kMouseOff);
    if (cursor_visibility_ != 1) curs_set(1);
    send_capability("rmkx");
    endwin();
    int status = spawn_and_wait(path, argv, false);
    int saved = errno;
    // Where the child left the cursor is not known: a line of our own after it.
    own_screen_mid_line_ = true;
    // The program is about to end by a signal: the terminal stays as the child left it
    // in the modes it had before the workbench, and the restore on the signal finishes it.
    if (termination_pending()) {
      errno = saved;
      return status;
    }
    reset_prog_mode();  // the modes only: nothing is drawn
    send_capability("smkx");
    terminal_with_child_ = false;
    if (keep_output && status >= 0) {
      child_output_shown_ = true;
      source_.read_directly(fileno(options_.in));
    } else {
      take_screen_back();
    }
    update_suspend();
    errno = saved;
    return status;
  }

  void end_child_output() override {
    if (!child_output_shown_) return;
    child_output_shown_ = false;
    source_.read_directly(-1);
    take_screen_back();
    update_suspend();
  }

  // Under a command's output the console's text goes on where the output ended.
  void console_text(const char* text) override {
    if (!child_output_shown_ || !text) return;
    std::string bytes;
    for (const char* p = text; *p; ++p) {
      const uint8_t c = static_cast<uint8_t>(*p);
      if (c == '\n') {
        bytes += "\r\n";
      } else if (c == '\r' || c == '\b') {
        bytes += char(c);
      } else if (c != '\a') {  // the bell rings through the tone
        append_character(c, &bytes);
      }
    }
    write_all(fileno(options_.out), bytes);
    if (!bytes.empty()) own_screen_mid_line_ = bytes.back() != '\n';
  }

  void write_cursor_row(const Screen& screen) {
    std::string line;
    size_t kept = 0;
    const Cell* row = screen.cells + screen.cursor_row * screen.columns;
    for (int c = 0; c < screen.columns; ++c) {
      append_character(row[c].ch, &line);
      if (row[c].ch != ' ' && row[c].ch != 0) kept = line.size();
    }
    line.resize(kept);
    if (line.empty()) return;
    line += '\n';
    // After a command's output ("Strike any key to continue ....") the line
    // starts below it, instead of over it.
    if (own_screen_mid_line_) line.insert(0, "\r\n");
    std::fputs(line.c_str(), options_.out);
    std::fflush(options_.out);
  }

  // A code page 437 character as the terminal's character set writes it.
  void append_character(uint8_t c, std::string* out) const {
    if (!utf8_) {
      *out += nearest_ascii(c);
      return;
    }
    char utf8[4];
    out->append(utf8, utf8_encode(cp437_to_unicode(c), utf8));
  }

  // Gives the terminal back: the modes it had, the normal screen, the cursor.
  void restore() {
    if (running() && child_output_shown_) {
      // The terminal's own screen is shown already; only its modes come back.
      send_capability("rmkx");
      reset_shell_mode();
      child_output_shown_ = false;
    } else if (running()) {
      if (mouse_reporting_) write_raw(kMouseOff);
      if (in_graphics_ && presenter_ && presenter_->choice().kind == GraphicsKind::kKitty) write_raw(kKittyDeleteAll);
      if (cursor_visibility_ != 1) curs_set(1);  // curs_set flushes what ncurses holds
      send_capability("rmkx");
      endwin();
    }
    if (armed_) disarm_terminal_restore();
    armed_ = false;
    if (suspend_armed_) disarm_terminal_suspend();
    suspend_armed_ = false;
    stopped_ = true;
    if (active_backend == this) active_backend = nullptr;
  }

 private:
  struct Style {
    bool ready = false;
    attr_t attrs = 0;
    int pair = 0;
    bool hidden = false;
  };

  bool running() const { return screen_ && !stopped_; }

  static void write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = write(fd, text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += size_t(n);
    }
  }

  // Sends a terminfo string straight to the terminal. ncurses must have flushed
  // its own output first, so that the order stays as written.
  void send_capability(const char* name) {
    std::fflush(options_.out);
    write_all(fileno(options_.out), capability(name));
  }

  // After a child: the workbench's screen drawn again in full.
  void take_screen_back() {
    if (mouse_reporting_) write_raw(kMouseOn);
    cursor_visibility_ = -1;  // unknown after the child: set again at the next draw
    shadow_valid_ = false;
    clearok(curscr, TRUE);
    draw();
  }

  // Whether the page shown last does not fit the terminal (the request to
  // enlarge it is shown instead).
  bool page_too_large() const { return have_last_ && (LINES < last().rows || COLS < last().columns); }

  bool ensure_started() {
    if (stopped_) return false;
    if (started_) return screen_ != nullptr;
    started_ = true;
    utf8_ = choose_locale();
    std::fflush(options_.out);  // text written before the screen goes out first

    // A terminal that cannot show the workbench is refused before it is touched.
    const char* type = options_.type ? options_.type : std::getenv("TERM");
    TerminalFitness fitness = terminal_fitness(options_.type, fileno(options_.out));
    if (fitness != TerminalFitness::kUsable) refuse_terminal(type, fitness);

    int in_fd = fileno(options_.in);
    tty_fd_ = isatty(in_fd) ? in_fd : fileno(options_.out);
    bool have_modes = tcgetattr(tty_fd_, &original_modes_) == 0;

    // Armed before ncurses starts: it then leaves SIGINT and SIGTERM to us, and
    // they end the program as signals rather than with exit status 1.
    if (options_.restore_on_signals && have_modes) {
      arm_terminal_restore(tty_fd_, original_modes_, "", 0);
      armed_ = true;
    }
    // The stop's handler comes before ncurses, which would take SIGTSTP otherwise.
    if (options_.restore_on_signals && have_modes) suspend_armed_ = arm_terminal_suspend(tty_fd_, original_modes_);
    screen_ = newterm(options_.type, options_.out, options_.in);
    if (!screen_) refuse_terminal(type, TerminalFitness::kUnknown);
    set_term(screen_);
    raw();  // Ctrl-C, Ctrl-S arrive as keys, as on the PC
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);  // the key decoder reads the sequences itself
    meta(stdscr, TRUE);
    if (suspend_armed_) take_program_modes();
    // Keypad transmit mode, so that the keypad's Enter comes apart from Ctrl-J;
    // after ncurses' own start-up strings, which turn it off.
    doupdate();
    send_capability("smkx");
    if (!no_colour_asked() && has_colors() && start_color() == OK) {
      colors_ = COLORS >= 16 ? 16 : COLORS >= 8 ? 8 : 0;
      // Every PC attribute has a pair of its own; pair 0, which ncurses puts the
      // terminal back to after each update, is then the terminal's own colours
      // and costs no colour codes to return to.
      use_default_colors();
    }

    for (int c = 0; c < 256; ++c) {
      wchar_t w = wchar_t(cp437_to_unicode(uint8_t(c)));
      glyphs_[c] = utf8_ && wcwidth(w) == 1 ? w : wchar_t(nearest_ascii(uint8_t(c)));
      acs_[c] = utf8_ ? 0 : acs_letter(uint8_t(c));
    }
    choose_graphics_mode();
    if (mouse_reporting_) write_raw(kMouseOn);
    decoder_.emplace(&source_, utf8_, kEscapeWaitMs);
    for (const TerminfoKey& k : kTerminfoKeys) {
      std::string bytes = capability(k.capability);
      if (!bytes.empty()) decoder_->add_sequence(bytes, k.key, k.modifiers);
    }

    if (armed_) {
      std::string reset = reset_sequence();
      update_terminal_restore(reset.data(), reset.size());
    }
    update_suspend();
    static bool exit_hook = false;
    if (!exit_hook) {
      std::atexit(restore_at_exit);
      exit_hook = true;
    }
    active_backend = this;
    return true;
  }

  // ---- The stop (Ctrl-Z) ----

  // The workbench's modes, with Ctrl-Z as the terminal's suspend character
  // where the shell has one; ncurses keeps them as the program's.
  void take_program_modes() {
    let_the_suspend_character_stop(tty_fd_, original_modes_);
    def_prog_mode();
    have_program_modes_ = tcgetattr(tty_fd_, &program_modes_) == 0;
  }

  // What a stop writes, for the state the terminal is in now: all of the
  // terminal given back and taken again; only the modes under a command's
  // output (its screen is the terminal's own); nothing while a child runs.
  void update_suspend() {
    if (!suspend_armed_) return;
    if (terminal_with_child_ || !have_program_modes_) {
      update_terminal_suspend(nullptr, "", 0, "", 0);
      return;
    }
    if (child_output_shown_) {
      const std::string release = capability("rmkx"), take = capability("smkx");
      update_terminal_suspend(&program_modes_, release.data(), release.size(), take.data(), take.size());
      return;
    }
    const std::string release = reset_sequence();
    std::string take = capability("smcup") + capability("smkx");
    if (mouse_reporting_) take += kMouseOn;
    update_terminal_suspend(&program_modes_, release.data(), release.size(), take.data(), take.size());
  }

  // After fg: the size may have changed meanwhile, and the screen is drawn
  // again whole (a command's output, on the terminal's own screen, stays).
  void take_back_after_stop() {
    if (!suspend_armed_ || !terminal_resumed()) return;
    winsize size{};
    if (ioctl(tty_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
        (size.ws_row != LINES || size.ws_col != COLS))
      resize_term(size.ws_row, size.ws_col);
    update_suspend();
    if (child_output_shown_) return;
    // The stop showed the cursor behind ncurses' back; ncurses, which skips a
    // curs_set to the state it last set, is told so, or a hidden cursor stays shown.
    curs_set(1);
    cursor_visibility_ = 1;
    too_small_shown_ = false;
    shadow_valid_ = false;
    if (in_graphics_) leave_graphics();
    clearok(curscr, TRUE);
    draw();
  }

  // Images, symbols and colours for graphics screens: forced by CORVANE_GRAPHICS,
  // or what the terminal database knows, or sixels when the terminal's device
  // attributes list them. Where sixels may be shown the terminal is asked for
  // their largest size too, in the same query.
  void choose_graphics_mode() {
    const char* forced = std::getenv("CORVANE_GRAPHICS");
    TerminalTraits traits = detect_terminal_traits(utf8_, colors_ ? COLORS : 0, terminfo_has_direct_colour());
    const bool ask = should_ask_device_attributes(forced, traits);
    const bool sixel_possible = ask || choose_graphics(forced, traits, false).kind == GraphicsKind::kSixel;
    std::string geometry;
    bool sixel = false;
    if (ask || sixel_possible) sixel = da1_reports_sixel(ask_device_attributes(sixel_possible, &geometry));
    choice_ = choose_graphics(forced, traits, ask && sixel);
    if (choice_.kind != GraphicsKind::kSixel || !sixel_geometry_of(geometry, &sixel_limit_width_, &sixel_limit_height_))
      sixel_limit_width_ = sixel_limit_height_ = 0;
  }

  // Sends DA1 (after the sixel geometry question when `geometry` is asked for)
  // and reads the replies (at most 300 ms); every terminal answers DA1, and in
  // order, so its reply ends the query. Bytes typed meanwhile are kept for the key decoder.
  std::string ask_device_attributes(bool ask_geometry, std::string* geometry) {
    write_raw(std::string(ask_geometry ? kAskSixelGeometry : "") + "\x1B[c");
    std::string reply, other;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < deadline) {
      int byte = source_.get(20);
      if (byte == kNoInput) continue;
      if (byte < 0) break;
      const bool in_reply = !reply.empty() || byte == 0x1B;
      if (!in_reply) {
        other += char(byte);
        continue;
      }
      reply += char(byte);
      if (reply.size() >= 2 && reply[1] != '[') {
        other += reply;
        reply.clear();
        continue;
      }
      if (reply.size() >= 3 && reply[2] != '?') {
        other += reply;
        reply.clear();
        continue;
      }
      if (byte == 'c') break;
      if (byte == 'S' && reply.size() > 3) {  // a sixel geometry's reply, before DA1's; the last read counts
        int width = 0, height = 0;
        if (sixel_geometry_of(reply, &width, &height)) *geometry = reply;
        reply.clear();
      }
    }
    for (size_t i = other.size(); i-- > 0;) source_.unget(uint8_t(other[i]));
    return reply;
  }

  // What endwin would send, ready for a signal handler: normal colours and
  // attributes, the cursor on the bottom line and shown, the normal screen back.
  std::string reset_sequence() const {
    std::string bytes = capability("sgr0") + (colors_ ? capability("op") : std::string());
    const char* move = tigetstr("cup");
    if (move && move != reinterpret_cast<const char*>(-1)) bytes += capability_text(tiparm(move, LINES - 1, 0));
    bytes += capability("rmkx") + capability("cnorm") + capability("rmcup");
    if (mouse_reporting_) bytes = kMouseOff + bytes;
    // A signal may end the program over a kitty graph: its images go as well.
    if (choice_.kind == GraphicsKind::kKitty) bytes = kKittyDeleteAll + bytes;
    return bytes;
  }

  // The raster may go away before the next draw: the screen is kept whole.
  void remember(const Screen& screen) {
    last_copy_.take(screen);
    have_last_ = true;
  }

  const Screen& last() const { return last_copy_.screen(); }


  const Style& style_of(uint8_t attr, bool monochrome) {
    Style& style = styles_[monochrome ? 1 : 0][attr];
    if (style.ready) return style;
    CellStyle s = style_of_attribute(attr, monochrome ? 7 : 3, colors_);
    style.attrs = (s.bold ? A_BOLD : 0) | (s.underline ? A_UNDERLINE : 0) | (s.reverse ? A_REVERSE : 0);
    style.pair = s.foreground >= 0 ? pair_of(s.foreground, s.background) : 0;
    style.hidden = s.hidden;
    style.ready = true;
    return style;
  }

  // Colour pairs are made as the colours are first used; a terminal with too few
  // pairs shows the rest in its default colours.
  int pair_of(int foreground, int background) {
    int& pair = pairs_[foreground & 15][background & 15];
    if (pair == 0 && next_pair_ < COLOR_PAIRS &&
        init_extended_pair(next_pair_, terminal_colour(foreground), terminal_colour(background)) == OK)
      pair = next_pair_++;
    return pair;
  }

  // A terminal of direct colour (xterm-direct: its terminfo counts 2^24
  // colours) takes the colours above 7 as 0xRRGGBB: the bright ones are given so.
  static int terminal_colour(int colour) {
    static constexpr int kBright[8] = {0x555555, 0xFF5555, 0x55FF55, 0xFFFF55,
                                       0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};
    return COLORS > 256 && colour >= 8 ? kBright[colour & 7] : colour;
  }

  void put_cell(int row, int column, Cell cell, bool monochrome) {
    const Style& style = style_of(cell.attr, monochrome);
    wchar_t text[CCHARW_MAX + 1] = {style.hidden ? L' ' : glyphs_[cell.ch], L'\0'};
    attr_t attrs = style.attrs;
    if (acs_[cell.ch] && !style.hidden) {
      // Frames in the terminal's line drawing (or ncurses' ASCII stand-ins).
      attr_t acs_attrs = 0;
      short acs_pair = 0;
      getcchar(NCURSES_WACS(acs_[cell.ch]), text, &acs_attrs, &acs_pair, nullptr);
      attrs |= acs_attrs;
    }
    cchar_t drawn;
    int pair = style.pair;
    setcchar(&drawn, text, attrs, 0, &pair);
    mvwadd_wch(stdscr, row, column, &drawn);  // the bottom-right cell reports ERR, yet is drawn
  }

  void draw() {
    if (!have_last_) return;
    StopsHeld held;  // a stop waits for the end of the drawing
    if (last().pixels) {
      draw_graphics();
      return;
    }
    if (in_graphics_) leave_graphics();
    const int rows = last().rows, columns = last().columns;
    if (LINES < rows || COLS < columns) {
      show_too_small();
      return;
    }
    const bool monochrome = last().mode == 7;
    const bool full = !shadow_valid_ || shadow_rows_ != rows || shadow_columns_ != columns ||
                      shadow_monochrome_ != monochrome;
    if (full) {
      werase(stdscr);
      shadow_.assign(last_copy_.cells().begin(), last_copy_.cells().end());
    }
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        size_t i = size_t(r) * size_t(columns) + size_t(c);
        Cell cell = last_copy_.cells()[i];
        if (!full && shadow_[i].ch == cell.ch && shadow_[i].attr == cell.attr) continue;
        put_cell(r, c, cell, monochrome);
        shadow_[i] = cell;
      }
    }
    shadow_valid_ = true;
    shadow_rows_ = rows;
    shadow_columns_ = columns;
    shadow_monochrome_ = monochrome;
    place_cursor();
    wnoutrefresh(stdscr);
    doupdate();
  }

  // A graphics screen is written by the graph presenter behind ncurses' back:
  // ncurses keeps a blank screen meanwhile and redraws everything after.
  void draw_graphics() {
    if (!presenter_) {
      presenter_.emplace(choice_, glyphs_, utf8_);
      presenter_->set_image_limit(sixel_limit_width_, sixel_limit_height_);
      if (!utf8_) set_graph_line_drawing();
    }
    if (!presenter_->layout_for(last(), COLS, LINES).fits) {
      show_too_small();
      in_graphics_ = false;
      return;
    }
    if (!in_graphics_ || too_small_shown_) {
      too_small_shown_ = false;
      werase(stdscr);
      set_cursor_visibility(0);
      leaveok(stdscr, TRUE);
      clearok(curscr, TRUE);
      wnoutrefresh(stdscr);
      doupdate();
      presenter_->invalidate();
      in_graphics_ = true;
      shadow_valid_ = false;
    }
    set_image_cell_size();
    std::string bytes = presenter_->update(last(), COLS, LINES);
    if (!bytes.empty()) write_raw("\x1B" "7" + bytes + "\x1B" "8");
  }

  // A box over a graph has its frame in the line-drawing set too, where the
  // terminal has it (ncurses' map of the letters says so); else nearest ASCII.
  void set_graph_line_drawing() {
    const std::string enter = capability("smacs"), leave = capability("rmacs");
    if (enter.empty() || leave.empty()) return;
    for (int c = 0; c < 256; ++c) {
      const chtype mapped = acs_[c] ? acs_map[uint8_t(acs_[c])] : 0;
      graph_line_letters_[c] = (mapped & A_ALTCHARSET) ? char(mapped & A_CHARTEXT) : '\0';
    }
    presenter_->set_line_drawing(graph_line_letters_, enter, leave);
  }

  void leave_graphics() {
    in_graphics_ = false;
    shadow_valid_ = false;
    if (presenter_ && presenter_->choice().kind == GraphicsKind::kKitty) write_raw(kKittyDeleteAll);
    clearok(curscr, TRUE);
  }

  // The cell size in pixels, for sixels drawn at the terminal's own resolution.
  void set_image_cell_size() {
    winsize size{};
    if (ioctl(tty_fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0 && size.ws_xpixel > 0 &&
        size.ws_ypixel > 0)
      presenter_->set_cell_pixels(size.ws_xpixel / size.ws_col, size.ws_ypixel / size.ws_row);
  }

  // A mouse report: its cell as a pixel of the screen shown.
  void report_mouse(const KeyEvent& event) {
    int x = event.column * 8, y = event.row * 8;
    if (in_graphics_ && presenter_) {
      const GraphLayout& l = presenter_->layout();
      l.pixel_of_cell(event.row - l.top, event.column - l.left, &x, &y);  // kept within the graph
    }
    mouse_event(x, y, event.buttons);
  }

  void write_raw(const std::string& bytes) {
    StopsHeld held;
    std::fflush(options_.out);
    int fd = fileno(options_.out);
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += size_t(n);
    }
  }

  void place_cursor() {
    const bool inside = last().cursor_row >= 0 && last().cursor_row < last().rows &&
                        last().cursor_column >= 0 && last().cursor_column < last().columns;
    int wanted = 0;
    if (last().cursor_visible && inside)
      wanted = last().cursor_end - last().cursor_start >= 3 ? 2 : 1;  // a tall cursor: very visible
    set_cursor_visibility(wanted);
    if (wanted) {
      leaveok(stdscr, FALSE);
      wmove(stdscr, last().cursor_row, last().cursor_column);
    } else {
      leaveok(stdscr, TRUE);  // no cursor moves for a hidden cursor
    }
  }

  void set_cursor_visibility(int wanted) {
    if (wanted == cursor_visibility_) return;
    if (curs_set(wanted) == ERR && wanted == 2) curs_set(1);
    cursor_visibility_ = wanted;
  }

  void show_too_small() {
    if (too_small_shown_ && small_lines_ == LINES && small_columns_ == COLS) return;
    char message[80];
    std::snprintf(message, sizeof message, "Please enlarge the terminal to %d x %d", last().columns,
                  last().rows);
    int length = int(std::strlen(message));
    if (length > COLS) length = COLS;
    werase(stdscr);
    wattrset(stdscr, A_NORMAL);
    mvwaddnstr(stdscr, LINES / 2, (COLS - length) / 2, message, length);
    set_cursor_visibility(0);
    leaveok(stdscr, TRUE);
    wnoutrefresh(stdscr);
    doupdate();
    too_small_shown_ = true;
    small_lines_ = LINES;
    small_columns_ = COLS;
    shadow_valid_ = false;  // everything is drawn again when the page fits
  }

  // ncurses has taken the new size already: draw everything again.
  void on_resize() {
    too_small_shown_ = false;
    shadow_valid_ = false;
    if (in_graphics_) leave_graphics();  // cleared, then drawn again at the new size
    clearok(curscr, TRUE);
    if (armed_) {
      std::string reset = reset_sequence();
      update_terminal_restore(reset.data(), reset.size());
    }
    update_suspend();
    draw();
  }

  TerminalOptions options_;
  SCREEN* screen_ = nullptr;
  bool started_ = false;
  bool stopped_ = false;
  bool armed_ = false;
  bool suspend_armed_ = false;
  bool have_program_modes_ = false;
  termios program_modes_{};
  bool terminal_with_child_ = false;  // a child program runs with the terminal
  bool utf8_ = true;
  int colors_ = 0;
  int tty_fd_ = -1;
  termios original_modes_{};

  wchar_t glyphs_[256] = {};
  char acs_[256] = {};  // the line-drawing letter of a frame character, without UTF-8
  char graph_line_letters_[256] = {};  // those the terminal's line drawing has, for graphs
  Style styles_[2][256];
  int pairs_[16][16] = {};
  int next_pair_ = 1;

  ScreenCopy last_copy_;
  bool have_last_ = false;
  GraphicsChoice choice_;
  int sixel_limit_width_ = 0, sixel_limit_height_ = 0;  // the largest sixel the terminal shows; 0: not known
  std::optional<GraphPresenter> presenter_;
  bool in_graphics_ = false;
  bool mouse_reporting_ = false;
  std::vector<Cell> shadow_;
  bool shadow_valid_ = false;
  int shadow_rows_ = 0;
  int shadow_columns_ = 0;
  bool shadow_monochrome_ = false;
  int cursor_visibility_ = -1;  // unknown until first set
  bool too_small_shown_ = false;
  bool child_output_shown_ = false;  // a command's output on the terminal's own screen
  bool own_screen_mid_line_ = false;  // that screen's cursor is not at a line's start
  int small_lines_ = 0;
  int small_columns_ = 0;

  CursesByteSource source_;
  std::optional<KeyDecoder> decoder_;
  TickClock clock_;
};

void restore_at_exit() {
  if (active_backend) active_backend->restore();
}

}  // namespace

Backend* make_terminal_backend_on(const TerminalOptions& options) { return new TerminalBackend(options); }

}  // namespace pc::terminal

namespace pc {

Backend* make_terminal_backend() { return terminal::make_terminal_backend_on(terminal::TerminalOptions{}); }

}  // namespace pc
