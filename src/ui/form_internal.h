// The form library's own records, shared by its source files: the field record,
// the handle registry, the per-window field lists, fill characters and pictures,
// and drawing. Nothing outside src/ui/form*.cpp and field_bounds.cpp uses this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/form.h"

namespace form_detail {

struct Field {
  FieldHandle handle = kNoField;
  bool is_protected = false;
  int echo = 1;                 // 0 blanks, 1 the data, other: that character
  int char_class = kClassPrintable;
  int fill = 0;                 // 0: automatic, by class or picture
  bool needs_key = false;       // not left by typing its last position
  bool start_clear = false;
  std::string prompt;
  uint8_t prompt_attr = 0x70;
  std::string templ;            // '_' placeholders, anything else literal
  std::vector<size_t> slots;    // template positions of the placeholders, in order
  uint8_t data_attr = 0x07;
  bool has_picture = false;
  std::string picture;          // as long as the template when present
  std::string data;             // one character per placeholder
  FieldCall entry = nullptr;
  FieldCall exit = nullptr;
  FieldValidator validator = nullptr;
  int validate_mode = 0;
  WindowHandle owner = kNoWindow;  // the window it is appended to
  int column = 0, row = 0;         // its place in that window
};

// The registered field, or null.
Field* find_field(FieldHandle h);
// The registered field; reports error 52 and returns null when there is none.
Field* checked_field(FieldHandle h);
// The data still has one character per placeholder.
inline bool intact(const Field& f) { return f.data.size() == f.slots.size(); }
// A registered, intact field going into an open window (errors 52, 8, 44); null
// after the error was reported.
Field* checked_field_for_window(WindowHandle w, FieldHandle h);

// The character written into emptied data position `i`.
char fill_at(const Field& f, size_t i);
// Fills every data position with its fill character.
void refill(Field& f);

// The character an empty position of picture character `p` shows.
char picture_empty(char p);
// Whether picture character `p` accepts character `ch`; converts its case into *out.
bool picture_accepts(char p, int ch, int* out);
// Whether a character class accepts character `ch` (class 0 accepts anything).
bool class_accepts(int char_class, int ch);

// The fields appended to a window, in order (empty when none).
const std::vector<FieldHandle>& window_fields(WindowHandle w);

// Draws prompt and data area of the field at (column, row) of the window.
void draw_field(WindowHandle w, int column, int row, const Field& f);

// Records the window whose form is being run (kNoWindow when none).
void set_current_window(WindowHandle w);
// Insert mode back to off (f_reset).
void reset_insert_mode();

}  // namespace form_detail
