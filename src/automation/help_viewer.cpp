// The hypertext help viewer: finds a topic in the index file, shows its page on
// the video page after the visible one, walks the links of the page (taken as a
// ring of 25 x 80 positions) with Tab and Shift-Tab, and keeps a history of
// 20 page offsets with a top and a current entry.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "automation/help.h"
#include "automation/help_files.h"
#include "core/system_parameters.h"
#include "pc/instrument.h"
#include "pc/pc.h"
#include "pc/program_files.h"
#include "pc/serial.h"
#include "ui/console.h"
#include "ui/keyboard.h"

namespace {

constexpr int kBufferColumns = 80;
constexpr int kBufferSize = kBufferColumns * kHelpPageRows;  // 2000 positions
constexpr int kHistorySize = 20;
constexpr size_t kSelectionSize = 30;  // a link with its braces, at most
constexpr size_t kTypedTopicSize = 29; // a typed topic, braces not counted
// A page line is read up to its line feed and never beyond this bound: a longer
// one (a text file that is no help file) ends the page, whatever the file's size.
constexpr size_t kPageLineLimit = 4096;
constexpr const char* kPrompt =
    "Select help : (T)opic, (I)ndex, (C)ontents, (P)revious, (N)ext, (Q)uit ....";

enum Answer { kQuit = 0, kRedisplay = 1, kFollow = 2 };

// ---- Text output on the active page -----------------------------------------
// The viewer writes its pages as the graphics library writes text in a text
// mode: at a 1-based text position, in a text and a background colour, cut at
// the right edge; a line end moves to the next row (the last row stays).

struct TextOutput {
  int row = 1, column = 1;
  uint8_t text_colour = 7, background = 0;
};
TextOutput out;

void text_clear() {
  pc::scroll_up(0, 0, pc::text_rows() - 1, pc::text_columns() - 1, 0,
                static_cast<uint8_t>(out.background << 4 | out.text_colour));
  out.row = out.column = 1;
}

void text_position(int row, int column) {
  out.row = row > pc::text_rows() ? pc::text_rows() : row;
  out.column = column;
}

void text_put(char c) {
  if (c == '\n') {
    if (out.row < pc::text_rows()) ++out.row;
    out.column = 1;
    return;
  }
  if (out.column > pc::text_columns() || out.row < 1 || out.column < 1) return;
  pc::Cell* page = pc::text_page(pc::active_page());
  page[(out.row - 1) * pc::text_columns() + out.column - 1] =
      pc::Cell{static_cast<uint8_t>(c), static_cast<uint8_t>(out.background << 4 | out.text_colour)};
  ++out.column;
}

void text_print(const char* text) {
  for (; *text; ++text) text_put(*text);
}

// ---- Viewer state -------------------------------------------------------------

struct Viewer {
  std::FILE* text = nullptr;
  std::FILE* index = nullptr;
  char* buffer = nullptr;  // the page as read, NUL where nothing was read
  char selection[kHelpKeySize] = "";  // a link (30 at most) or a typed topic (31)
  int selection_row = 0, selection_column = 0;
  long history[kHistorySize] = {};
  int history_top = -1, history_current = -1;
  long page_offset = 0;
};

void release(Viewer& v) {
  if (v.text) std::fclose(v.text);
  if (v.index) std::fclose(v.index);
  delete[] v.buffer;
  v.text = v.index = nullptr;
  v.buffer = nullptr;
}

// Reads the whole index; false when a record is cut short or reading fails.
bool index_readable(std::FILE* index) {
  unsigned char record[kHelpRecordSize];
  for (;;) {
    const size_t got = std::fread(record, 1, sizeof record, index);
    if (got == sizeof record) continue;
    return got == 0 && std::feof(index) && !std::ferror(index);
  }
}

// Looks the key up from the index's start; the first record equal to it byte
// for byte, terminator included, gives the page offset.
bool find_key(Viewer& v, const char* key, long* offset) {
  const size_t length = std::strlen(key);
  if (length == 0 || length >= kHelpKeySize) return false;
  std::clearerr(v.index);
  if (std::fseek(v.index, 0, SEEK_SET) != 0) return false;
  unsigned char record[kHelpRecordSize];
  while (std::fread(record, 1, sizeof record, v.index) == sizeof record) {
    if (std::memcmp(record, key, length + 1) != 0) continue;
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | record[kHelpKeySize + i];
    *offset = static_cast<long>(value);
    return true;
  }
  return false;
}

// Upper-cases the topic in place, finds it and pushes its page on the history.
bool find_topic(Viewer& v, char* topic) {
  for (char* p = topic; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 32);
  long offset = 0;
  if (!find_key(v, topic, &offset)) return false;
  if (v.history_top < kHistorySize - 1) ++v.history_top;
  v.history[v.history_top] = offset;
  v.history_current = v.history_top;
  v.page_offset = offset;
  return true;
}

// The sentence that names the instrument the acquisition uses.
std::string instrument_sentence() {
  const std::string in_use = pc::serial_device_path();
  switch (pc::instrument_kind(in_use)) {
    case pc::InstrumentKind::kSound: return "The instrument is the sound card, " + in_use + ".";
    case pc::InstrumentKind::kSigrok: return "The instrument is the sigrok device " + in_use + ".";
    case pc::InstrumentKind::kSerial: break;
  }
  return "The PM97 is on " + in_use;
}

// Words of a page that stand for what is true now: %PORT% is the device or
// instrument text the acquisition uses, %INSTRUMENT% a sentence naming it.
void expand_page_words(std::string* text) {
  const std::pair<std::string, std::string> words[] = {{"%PORT%", pc::serial_device_path()},
                                                       {"%INSTRUMENT%", instrument_sentence()}};
  for (const auto& [word, value] : words) {
    for (size_t at = text->find(word); at != std::string::npos; at = text->find(word, at)) {
      text->replace(at, word.size(), value);
      at += value.size();
    }
  }
}

void show_page(Viewer& v) {
  text_clear();
  std::memset(v.buffer, 0, kBufferSize);
  std::clearerr(v.text);
  if (std::fseek(v.text, v.page_offset, SEEK_SET) == 0) {
    for (int line = 0; line < kHelpPageRows; ++line) {
      int c = std::fgetc(v.text);
      if (c == EOF || c == kHelpPageEnd) break;
      std::string text;
      bool too_long = false;
      for (; c != EOF && c != '\n'; c = std::fgetc(v.text)) {
        if (text.size() >= kPageLineLimit) {
          too_long = true;
          break;
        }
        text += static_cast<char>(c);
      }
      expand_page_words(&text);
      // The line's characters beyond 79 are dropped; its line end is kept.
      char* slot = v.buffer + line * kBufferColumns;
      const size_t used = text.size() < kHelpLineLength ? text.size() : kHelpLineLength;
      text.copy(slot, used);
      if (c == '\n') slot[used] = '\n';
      if (c == EOF || too_long) break;
    }
  }
  // Link texts in inverse video, their braces in the normal colours.
  const uint8_t normal_text = out.text_colour, normal_background = out.background;
  for (int i = 0; i < kBufferSize; ++i) {
    const char c = v.buffer[i];
    if (c == '\0') continue;
    if (c == '}') {
      out.text_colour = normal_text;
      out.background = normal_background;
    }
    text_put(c);
    if (c == '{') {
      const uint8_t swap = out.text_colour;
      out.text_colour = out.background;
      out.background = swap;
    }
  }
  out.text_colour = normal_text;
  out.background = normal_background;
  v.selection_row = v.selection_column = 0;
}

int ring_step(int position, int direction) {
  return (position + direction + kBufferSize) % kBufferSize;
}

// Selects the next link in the direction (+1 forward, -1 backward) and puts a
// block cursor on it; no link leaves the selection empty at row 0, column 0.
void select_link(Viewer& v, int direction) {
  const char opening = direction > 0 ? '{' : '}';
  const char closing = direction > 0 ? '}' : '{';
  const int start = v.selection_row * kBufferColumns + v.selection_column;
  int position = start;
  bool found = false;
  do {
    position = ring_step(position, direction);
    // The start position is looked at last, so that a lone link stays selected.
    found = v.buffer[position] == opening;
  } while (!found && position != start);
  int other = position;
  if (found) {
    found = false;
    for (int steps = 0; steps < kBufferSize && !found; ++steps) {
      other = ring_step(other, direction);
      found = v.buffer[other] == closing;
    }
  }
  if (!found) {
    v.selection[0] = '\0';
    v.selection_row = v.selection_column = 0;
  } else {
    const int open_at = direction > 0 ? position : other;
    const int close_at = direction > 0 ? other : position;
    // Copy from '{' to '}'; an overlong link keeps its head and its closing brace.
    size_t length = 0;
    for (int p = open_at; p != close_at; p = ring_step(p, 1)) {
      const char c = v.buffer[p];
      if (c != '\0' && c != '\n' && length < kSelectionSize - 1) v.selection[length++] = c;
    }
    v.selection[length++] = '}';
    v.selection[length] = '\0';
    v.selection_row = open_at / kBufferColumns;
    v.selection_column = open_at % kBufferColumns;
  }
  pc::set_cursor_shape(0, 7);
  pc::set_cursor(pc::active_page(), v.selection_row, v.selection_column);
}

void set_selection(Viewer& v, const char* text) {
  std::snprintf(v.selection, sizeof v.selection, "%s", text);
}

// Reads a line from the console with echo: printable keys up to the typed-topic
// limit, Backspace takes one back, Enter ends it.
void read_console_line(char* line, size_t size) {
  size_t length = 0;
  line[0] = '\0';
  for (;;) {
    const uint16_t k = k_getkey();
    if (k == key::kEnter) break;
    if (k == key::kBackspace) {
      if (length > 0) {
        line[--length] = '\0';
        con_print("\b \b");
      }
      continue;
    }
    if (k < 0x20 || k > 0xFF || length + 1 >= size) continue;
    line[length++] = static_cast<char>(k);
    line[length] = '\0';
    const char echo[2] = {static_cast<char>(k), '\0'};
    con_print(echo);
  }
  con_print("\n");
}

Answer key_loop(Viewer& v) {
  const int page = pc::active_page();
  int row = 0, column = 0;
  pc::get_cursor(page, &row, &column);
  text_position(25, 1);
  text_print(kPrompt);
  pc::set_cursor_shape(0, 7);
  pc::set_cursor(page, row, column);
  for (;;) {
    const uint16_t k = to_upper_key(k_getkey());
    switch (k) {
      case key::kTab: select_link(v, +1); break;
      case key::kShiftTab: select_link(v, -1); break;
      case key::kEnter: return kFollow;
      case 'I': set_selection(v, "{INDEX}"); return kFollow;
      case 'C': set_selection(v, "{CONTENTS}"); return kFollow;
      case 'N':
        if (v.history_current < v.history_top)
          v.page_offset = v.history[++v.history_current];
        else
          con_print("\a");
        return kRedisplay;
      case 'P':
        if (v.history_current > 0)
          v.page_offset = v.history[--v.history_current];
        else
          con_print("\a");
        return kRedisplay;
      case 'T': {
        pc::set_cursor_shape(6, 7);
        text_clear();
        set_cursor(10, 1);
        con_print("Topic : ");
        char line[kTypedTopicSize + 1];
        read_console_line(line, sizeof line);
        std::snprintf(v.selection, sizeof v.selection, "{%s}", line);
        return kFollow;
      }
      case 'Q': return kQuit;
      default: con_print("\a"); break;
    }
  }
}

// Shows the found page and runs its key loop until it asks for a topic or quits.
Answer browse(Viewer& v) {
  for (;;) {
    show_page(v);
    select_link(v, +1);
    const Answer answer = key_loop(v);
    if (answer != kRedisplay) return answer;
  }
}

void run(Viewer& v, const char* topic) {
  char wanted[kHelpKeySize];
  std::snprintf(wanted, sizeof wanted, "{%.*s}", static_cast<int>(kTypedTopicSize), topic);
  for (;;) {
    if (find_topic(v, wanted)) {
      if (browse(v) == kQuit) return;
      std::snprintf(wanted, sizeof wanted, "%s", v.selection);
      continue;
    }
    text_clear();
    text_position(5, 2);
    char message[96];
    std::snprintf(message, sizeof message, "Topic '%s' not found !\n", wanted);
    text_print(message);
    text_position(20, 2);
    text_print("Do you want some help? [ Y,N ]");
    pc::set_cursor(pc::active_page(), 19, 32);
    if (to_upper_key(k_getkey()) != 'Y') return;
    std::snprintf(wanted, sizeof wanted, "{???}");
  }
}

// The menus' help key and the topic prompt: the two lines stay on the console
// until a key is typed (it is taken), instead of the menu's redraw covering them.
void console_notice(const char* reason, const char* consequence, void*) {
  con_print(reason);
  con_print("\n");
  con_print(consequence);
  k_getkey();
}

std::string help_prefix() {
  return std::string(params.help_path, strnlen(params.help_path, sizeof params.help_path));
}

// Opens the text and the index under `prefix`; false, nothing left open, when
// either cannot be opened or the index cannot be read to its end.
bool open_help_files(Viewer& v, const std::string& prefix) {
  v.text = std::fopen(help_text_name(prefix.c_str()).c_str(), "r");
  v.index = std::fopen(help_index_name(prefix.c_str()).c_str(), "rb");
  if (v.text && v.index && index_readable(v.index)) return true;
  release(v);
  return false;
}

}  // namespace

void help_viewer(const char* topic, HelpFailureNotice notice, void* context) {
  if (!notice) notice = console_notice;
  int cursor_start = 6, cursor_end = 7;
  pc::get_cursor_shape(&cursor_start, &cursor_end);
  Viewer v;
  // The help path first; when it holds no help files, those installed with
  // the program.
  if (!open_help_files(v, help_prefix())) {
    const std::string installed = pc::installed_data_dir();
    if (!installed.empty()) open_help_files(v, installed);
  }
  if (v.text && v.index) v.buffer = new (std::nothrow) char[kBufferSize];
  if (!v.text || !v.index || !v.buffer) {
    notice("Help files not found or not enough memory !", "Hypertext help system not available !",
           context);
    release(v);
    return;
  }
  // The page shown stays as it is: the viewer draws on the next page.
  const int start_page = pc::active_page();
  if (start_page + 1 >= pc::page_count()) {
    notice("Graphics Hardware not supported !", "Hypertext help system not available !", context);
    release(v);
    return;
  }
  pc::set_active_page(start_page + 1);
  out = TextOutput{};
  run(v, topic ? topic : "");
  pc::set_active_page(start_page);
  release(v);
  pc::set_cursor_shape(cursor_start, cursor_end);
}
