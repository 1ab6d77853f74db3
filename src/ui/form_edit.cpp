// Running forms: f_batch edits the fields of a window one after the other,
// f_process edits one field alone. The edit loop reads keys, applies the edit
// keys, the decimal-point jump and the class or picture check, and asks the
// validation function before a field is left. Insert mode is one library-wide flag.
// A form ended by Esc gives every field its check refuses the text it opened with.

#include "pc/pc.h"
#include "ui/form.h"
#include "ui/form_internal.h"
#include "ui/keyboard.h"
#include "ui/window.h"

using namespace form_detail;

namespace {

bool insert_mode = false;
WindowHandle current_window = kNoWindow;

// Keys that end the whole form at once, zero-terminated.
constexpr int kTerminatorKeys[] = {key::kEsc, 0};

bool is_terminator(int k) {
  for (const int* t = kTerminatorKeys; *t != 0; ++t)
    if (*t == k) return true;
  return false;
}

enum class Action { kForward, kBackward, kFirst, kLast, kNextStay, kPreviousStay, kTerminate };

struct Leave {
  Action action;
  int key;
};

// A field of the form being run and where it is drawn.
struct Placed {
  FieldHandle handle;
  int column, row;
};

void show(WindowHandle w, const Placed& p, const Field& f) {
  draw_field(w, p.column, p.row, f);
  w_refresh();
}

void reject_key() {
  if (d_read(28) == 1) pc::console_write("\a");
}

// The template position of the first literal equal to `ch` right of the cursor
// with a placeholder after it, or npos.
size_t jump_literal(const Field& f, size_t cursor, int ch) {
  if (ch <= 0 || ch > 255 || ch == '_') return std::string::npos;
  size_t last_slot = f.slots.back();
  for (size_t t = f.slots[cursor] + 1; t < last_slot; ++t)
    if (static_cast<unsigned char>(f.templ[t]) == ch) return t;
  return std::string::npos;
}

// The decimal-point jump: what was typed in the current segment moves right to
// end just before the literal; the cursor goes to the first placeholder after it.
size_t jump_over_literal(Field& f, size_t cursor, size_t literal) {
  size_t segment_start = 0;  // template position where the segment begins
  for (size_t t = f.slots[cursor]; t-- > 0;) {
    if (f.templ[t] == f.templ[literal]) {
      segment_start = t + 1;
      break;
    }
  }
  size_t first = 0, end = 0;  // data range of the segment, up to the literal
  while (first < f.slots.size() && f.slots[first] < segment_start) ++first;
  while (end < f.slots.size() && f.slots[end] < literal) ++end;
  std::string typed = f.data.substr(first, cursor - first);
  size_t start_of_typed = end - typed.size();
  for (size_t i = first; i < end; ++i)
    f.data[i] = i < start_of_typed ? fill_at(f, i) : typed[i - start_of_typed];
  return end;
}

void clear_from(Field& f, size_t from) {
  for (size_t i = from; i < f.data.size(); ++i) f.data[i] = fill_at(f, i);
}

// Ctrl-Right: past the word at the cursor, then past the blanks after it. Returns
// false when that would pass the end of the field.
bool next_word(const Field& f, size_t* cursor) {
  size_t n = f.data.size(), i = *cursor;
  while (i < n && f.data[i] != ' ') ++i;
  size_t j = i;
  while (j < n && f.data[j] == ' ') ++j;
  if (j < n) *cursor = j;
  else if (i < n && i != *cursor) *cursor = i;  // only blanks follow: first blank after the word
  else return false;
  return true;
}

// Ctrl-Left: back past blanks, then to the start of the word before them.
bool previous_word(const Field& f, size_t* cursor) {
  size_t i = *cursor;
  if (i == 0) return false;
  while (i > 0 && f.data[i - 1] == ' ') --i;
  while (i > 0 && f.data[i - 1] != ' ') --i;
  *cursor = i;
  return true;
}

// Edits one field until it is left. Returns false when the field or the window
// went away under a called function (the form then ends).
bool edit_field(WindowHandle w, const Placed& p, bool start_at_end, Leave* out) {
  Field* f = find_field(p.handle);
  if (f == nullptr) return false;
  const size_t n = f->data.size();
  size_t cursor = start_at_end ? n - 1 : 0;
  bool pending_clear = f->start_clear;

  for (;;) {
    show(w, p, *f);
    w_place_cursor(w, p.column + static_cast<int>(f->prompt.size() + f->slots[cursor]), p.row,
                   insert_mode);
    int k = k_getkey();
    f = find_field(p.handle);
    if (f == nullptr || !w_is_open(w)) return false;

    bool leaving = false;
    Leave leave{Action::kForward, k};
    auto leave_with = [&](Action a, int reported_key) {
      leaving = true;
      leave = {a, reported_key};
    };

    if (is_terminator(k)) {
      leave_with(Action::kTerminate, k);
    } else {
      switch (k) {
        case key::kEnter: leave_with(Action::kForward, k); break;
        case key::kDown: leave_with(Action::kForward, k); break;
        case key::kUp: leave_with(Action::kBackward, k); break;
        case key::kTab: leave_with(Action::kNextStay, k); break;
        case key::kShiftTab: leave_with(Action::kPreviousStay, k); break;
        case key::kCtrlPgUp: leave_with(Action::kFirst, k); break;
        case key::kCtrlPgDn: leave_with(Action::kLast, k); break;
        case key::kRight:
          pending_clear = false;
          if (cursor + 1 >= n) leave_with(Action::kForward, k);
          else ++cursor;
          break;
        case key::kLeft:
          pending_clear = false;
          if (cursor == 0) leave_with(Action::kBackward, k);
          else --cursor;
          break;
        case key::kCtrlRight:
          pending_clear = false;
          if (!next_word(*f, &cursor)) leave_with(Action::kForward, key::kRight);
          break;
        case key::kCtrlLeft:
          pending_clear = false;
          if (!previous_word(*f, &cursor)) leave_with(Action::kBackward, key::kLeft);
          break;
        case key::kHome: pending_clear = false; cursor = 0; break;
        case key::kEnd: pending_clear = false; cursor = n - 1; break;
        case key::kIns: pending_clear = false; insert_mode = !insert_mode; break;
        case key::kBackspace:
          pending_clear = false;
          if (cursor > 0) {
            f->data.erase(cursor - 1, 1);
            f->data.push_back(fill_at(*f, n - 1));
            --cursor;
          }
          break;
        case key::kDel:
          pending_clear = false;
          f->data.erase(cursor, 1);
          f->data.push_back(fill_at(*f, n - 1));
          break;
        case key::kCtrlHome:
          pending_clear = false;
          clear_from(*f, 0);
          cursor = 0;  // typing goes on from the first placeholder
          break;
        case key::kCtrlEnd: pending_clear = false; clear_from(*f, cursor); break;
        default: {
          if (k != 0 && k == d_read(31)) break;  // the help key does nothing in a form
          size_t literal = jump_literal(*f, cursor, k);
          if (literal != std::string::npos) {
            if (pending_clear) clear_from(*f, 0);
            pending_clear = false;
            cursor = jump_over_literal(*f, cursor, literal);
            break;
          }
          int ch = k;
          bool accepted = k > 0 && k <= 255;  // a NUL would cut the data short
          if (accepted && f->has_picture) accepted = picture_accepts(f->picture[f->slots[cursor]], k, &ch);
          else if (accepted && d_read(27) != 0) accepted = class_accepts(f->char_class, k);
          if (!accepted) {
            reject_key();
            break;
          }
          if (f->validator != nullptr && f->validate_mode == 1) {
            int verdict = f->validator(p.handle, k);
            f = find_field(p.handle);
            if (f == nullptr || !w_is_open(w)) return false;
            if ((verdict & kValidateAccept) == 0) break;
          }
          if (pending_clear) clear_from(*f, 0);
          pending_clear = false;
          if (insert_mode) {
            f->data.insert(cursor, 1, static_cast<char>(ch));
            f->data.pop_back();
          } else {
            f->data[cursor] = static_cast<char>(ch);
          }
          if (cursor + 1 < n) ++cursor;
          else if (!f->needs_key) leave_with(Action::kForward, k);
          break;
        }
      }
    }
    if (!leaving) continue;
    if (f->validator != nullptr && f->validate_mode == 0) {
      int verdict = f->validator(p.handle, leave.key);
      f = find_field(p.handle);
      if (f == nullptr || !w_is_open(w)) return false;
      if (verdict & kValidateRefuse) {
        // Editing goes on in the field: the next typed key starts a new entry
        // from the first placeholder, as when the field was entered.
        cursor = 0;
        pending_clear = f->start_clear;
        continue;
      }
    }
    show(w, p, *f);
    *out = leave;
    return true;
  }
}

// Calls the field's entry or exit function, redrawing the field when it asks to.
// False when the window went away meanwhile.
bool call_field_function(WindowHandle w, const Placed& p, FieldCall Field::*which) {
  const Field* f = find_field(p.handle);
  if (f != nullptr && f->*which != nullptr) {
    int redraw = (f->*which)(p.handle);
    if (!w_is_open(w)) return false;
    f = find_field(p.handle);
    if (redraw == 1 && f != nullptr) show(w, p, *f);
  }
  return w_is_open(w);
}

// The texts of the fields as the form opens.
std::vector<std::string> opening_texts(const std::vector<Placed>& fields) {
  std::vector<std::string> texts;
  for (const Placed& p : fields) {
    const Field* f = find_field(p.handle);
    texts.push_back(f != nullptr ? f->data : std::string());
  }
  return texts;
}

// After Esc: asks each changed field's check about its text (with kEscapeCheckKey);
// a refused text is replaced by the one it opened with, which the check then sees
// once more, so that a check remembering accepted values (a gate delay that
// bounds the duration after it) knows the value kept.
void restore_refused(WindowHandle w, const std::vector<Placed>& fields,
                     const std::vector<std::string>& opening) {
  for (size_t i = 0; i < fields.size(); ++i) {
    Field* f = find_field(fields[i].handle);
    if (f == nullptr || f->validator == nullptr || f->validate_mode != 0) continue;
    if (f->data == opening[i]) continue;
    const FieldValidator check = f->validator;
    const int verdict = check(fields[i].handle, kEscapeCheckKey);
    if (!w_is_open(w)) return;
    f = find_field(fields[i].handle);
    if (f == nullptr || (verdict & kValidateRefuse) == 0) continue;
    f->data = opening[i];
    draw_field(w, fields[i].column, fields[i].row, *f);
    check(fields[i].handle, kEscapeCheckKey);
    if (!w_is_open(w)) return;
  }
  w_refresh();
}

bool editable(const Placed& p) {
  const Field* f = find_field(p.handle);
  return f != nullptr && !f->is_protected;
}

// Runs the fields in order from `index`; returns the key that ended the last edit.
int run_form(WindowHandle w, const std::vector<Placed>& fields, size_t index) {
  WindowHandle outer = current_window;  // a called function may run a form of its own
  current_window = w;
  const std::vector<std::string> opening = opening_texts(fields);
  int last_key = 0;
  bool start_at_end = false;
  const size_t count = fields.size();
  auto next_from = [&](size_t i) -> size_t {  // the first editable field after i
    for (size_t j = i + 1; j < count; ++j)
      if (editable(fields[j])) return j;
    return count;
  };
  auto first_editable = [&]() -> size_t {
    for (size_t j = 0; j < count; ++j)
      if (editable(fields[j])) return j;
    return count;
  };
  auto previous_from = [&](size_t i) -> size_t {  // the last editable field before i
    for (size_t j = i; j-- > 0;)
      if (editable(fields[j])) return j;
    return count;
  };

  for (;;) {
    const Placed& p = fields[index];
    Action action = Action::kForward;  // a protected field is passed forward
    if (!call_field_function(w, p, &Field::entry)) break;
    if (editable(p)) {
      Leave leave{};
      if (!edit_field(w, p, start_at_end, &leave)) break;
      action = leave.action;
      last_key = leave.key;
    }
    if (!call_field_function(w, p, &Field::exit)) break;
    if (action == Action::kTerminate) {
      restore_refused(w, fields, opening);
      break;
    }

    start_at_end = action == Action::kBackward && last_key == key::kLeft;
    size_t target = count;
    switch (action) {
      case Action::kForward: target = next_from(index); break;
      case Action::kBackward: target = previous_from(index); break;
      case Action::kFirst: target = first_editable(); break;
      case Action::kLast: target = previous_from(count); break;
      case Action::kNextStay:
        target = next_from(index);
        if (target == count) target = index;
        break;
      case Action::kPreviousStay:
        target = previous_from(index);
        if (target == count) target = index;
        break;
      case Action::kTerminate: break;
    }
    if (target == count) break;
    index = target;
  }
  current_window = outer;
  return last_key;
}

}  // namespace

namespace form_detail {
void set_current_window(WindowHandle w) { current_window = w; }
void reset_insert_mode() { insert_mode = false; }
}  // namespace form_detail

bool f_insert_mode() { return insert_mode; }
WindowHandle f_current_window() { return current_window; }

int f_batch(WindowHandle w, FieldHandle start) {
  w_set_function(kFnFBatch);
  if (!w_is_open(w)) {
    w_error(8);
    return -1;
  }
  std::vector<Placed> fields;
  for (FieldHandle h : window_fields(w)) {
    const Field* f = find_field(h);
    if (f != nullptr) fields.push_back({h, f->column, f->row});
  }
  if (fields.empty()) {
    w_error(41);
    return -1;
  }
  size_t index = 0;
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].handle == start && editable(fields[i])) index = i;
  for (const Placed& p : fields) draw_field(w, p.column, p.row, *find_field(p.handle));
  w_refresh();
  return run_form(w, fields, index);
}

int f_process(WindowHandle w, int column, int row, FieldHandle h) {
  w_set_function(kFnFProcess);
  Field* f = checked_field_for_window(w, h);
  if (f == nullptr) return -1;
  int width = w_info(w, 2);
  int height = w_info(w, 5);
  w_set_function(kFnFProcess);
  int length = static_cast<int>(f->prompt.size() + f->templ.size());
  if (column < 0 || row < 0 || row >= height || column + length > width) {
    w_error(45);
    return -1;
  }
  std::vector<Placed> fields{{h, column, row}};
  show(w, fields[0], *f);
  return run_form(w, fields, 0);
}
