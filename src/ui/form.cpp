// The form library's fields: the handle registry, creating and freeing fields,
// appending them to windows (freed again when the window closes), their settings
// (class, fill, picture, protection, echo, flags, functions) and drawing.
#include <cstring>
#include <map>
#include <memory>
#include <new>

#include "ui/form.h"
#include "ui/form_internal.h"
#include "ui/window.h"

namespace form_detail {

namespace {

// Handles count up from 1 and are never reused, so a stale one is recognised.
struct Registry {
  // The map owns each record, so a Field pointer stays good while other fields come and go and
  // dies when its own entry is erased.
  std::map<FieldHandle, std::unique_ptr<Field>> fields;
  // Handles per window in append order, which is both the index order of f_getfield and the order
  // in which f_batch visits the fields. These lists own nothing.
  std::map<WindowHandle, std::vector<FieldHandle>> window_lists;
  FieldHandle next_handle = 1;
};

Registry& registry() {
  static Registry r;
  return r;
}

// Stands in for a window without fields, so that asking for its list adds no entry to the
// registry.
const std::vector<FieldHandle> kNoFields;

// The order of the tests decides for mixed classes: digits with signs (4 + 16) fill with '0', but
// digits with space (4 + 8) fill with a blank.
char automatic_fill(int char_class) {
  if (char_class == 0 || (char_class & kClassPrintable) || (char_class & kClassSpace)) return ' ';
  if (char_class & kClassDigits) return '0';
  if (char_class & kClassLetters) return 'A';
  return ' ';
}

bool is_letter(int ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }
bool is_digit(int ch) { return ch >= '0' && ch <= '9'; }
int upper(int ch) { return (ch >= 'a' && ch <= 'z') ? ch - 32 : ch; }
int lower(int ch) { return (ch >= 'A' && ch <= 'Z') ? ch + 32 : ch; }

// Takes the field out of the list of the window it was appended to.
void detach(Field& f) {
  if (f.owner == kNoWindow) return;
  auto it = registry().window_lists.find(f.owner);
  if (it != registry().window_lists.end()) {
    std::erase(it->second, f.handle);
    if (it->second.empty()) registry().window_lists.erase(it);
  }
  f.owner = kNoWindow;
}

// The window library calls this just before it frees a window: its fields go too.
void free_window_fields(WindowHandle w) {
  auto it = registry().window_lists.find(w);
  if (it == registry().window_lists.end()) return;
  // Erases the records directly: going through detach would change the list while it is being
  // walked.
  for (FieldHandle h : it->second) registry().fields.erase(h);
  registry().window_lists.erase(it);
}

}  // namespace

Field* find_field(FieldHandle h) {
  auto it = registry().fields.find(h);
  return it == registry().fields.end() ? nullptr : it->second.get();
}

Field* checked_field(FieldHandle h) {
  Field* f = find_field(h);
  if (f == nullptr) w_error(52);
  return f;
}

// Besides the handle, checks that the window is open (error 8) and the record intact (error 44); a
// null result means the error has been reported.
Field* checked_field_for_window(WindowHandle w, FieldHandle h) {
  Field* f = checked_field(h);
  if (f == nullptr) return nullptr;
  if (!w_is_open(w)) {
    w_error(8);
    return nullptr;
  }
  if (!intact(*f)) {
    w_error(44);
    return nullptr;
  }
  return f;
}

// An explicit fill character wins over the picture, and the picture over the character class. The
// index counts placeholders, not template positions.
char fill_at(const Field& f, size_t i) {
  if (f.fill != 0) return static_cast<char>(f.fill);
  // With the template "__.__" the slots are 0, 1, 3 and 4, so data position 2 looks up picture
  // position 3.
  if (f.has_picture && i < f.slots.size()) return picture_empty(f.picture[f.slots[i]]);
  return automatic_fill(f.char_class);
}

// Discards whatever was entered and makes the data exactly one character per placeholder, the
// length the edit loop relies on.
void refill(Field& f) {
  f.data.assign(f.slots.size(), ' ');
  for (size_t i = 0; i < f.data.size(); ++i) f.data[i] = fill_at(f, i);
}

char picture_empty(char p) {
  switch (p) {
    case 'A': case '&': case 'U': return 'A';
    case '9': return '0';
    case 'Y': return 'N';
    case 'L': return 'a';
    case '*': return '*';
    default: return ' ';
  }
}

// The character to store goes to *out, which may differ from the key: '&' turns 'q' into 'Q'. It
// is written even on refusal, so it counts only when the result is true.
bool picture_accepts(char p, int ch, int* out) {
  *out = ch;
  switch (p) {
    case 'A': return is_letter(ch);
    case '9': return is_digit(ch);
    case 'Y': return ch == 'Y' || ch == 'N' || ch == 'y' || ch == 'n';
    case 'N': return is_letter(ch) || is_digit(ch) || ch == ' ';
    case '#': return is_digit(ch) || ch == ' ' || ch == '+' || ch == '-';
    case '!': *out = upper(ch); return true;
    case '&': *out = upper(ch); return is_letter(ch);
    case 'L': *out = lower(ch); return is_letter(ch);
    case 'l': *out = lower(ch); return true;
    case 'U': *out = upper(ch); return is_letter(ch);
    case 'u': *out = upper(ch); return true;
    case '*': if (ch == ' ') *out = '*'; return true;
    case '.': return is_digit(ch) || ch == ' ' || ch == '+' || ch == '-' || ch == '.';
    default: return true;  // 'X', '_' and any other character accept anything
  }
}

// One matching bit is enough: digits, signs and point (4 + 16 + 32 = 52) let "-1.5" through but
// refuse a blank.
bool class_accepts(int char_class, int ch) {
  if (char_class == 0) return true;
  return ((char_class & kClassPrintable) && ch >= 0x20 && ch <= 0x7E) ||
         ((char_class & kClassLetters) && is_letter(ch)) ||
         ((char_class & kClassDigits) && is_digit(ch)) ||
         ((char_class & kClassSpace) && ch == ' ') ||
         ((char_class & kClassSigns) && (ch == '+' || ch == '-')) ||
         ((char_class & kClassPoint) && ch == '.');
}

// The reference points into the registry and ends when the window's list is erased; f_batch
// therefore copies the handles before it runs any called function.
const std::vector<FieldHandle>& window_fields(WindowHandle w) {
  auto it = registry().window_lists.find(w);
  return it == registry().window_lists.end() ? kNoFields : it->second;
}

void draw_field(WindowHandle w, int column, int row, const Field& f) {
  w_write_cells(w, column, row, f.prompt.c_str(), static_cast<int>(f.prompt.size()), f.prompt_attr);
  // Starting from the template keeps its literals; only the placeholder positions are overwritten.
  // Echo 0 shows blanks, 1 the data, and any other value is itself shown in place of each
  // character.
  std::string area = f.templ;
  for (size_t i = 0; i < f.slots.size(); ++i) {
    char shown = i < f.data.size() ? f.data[i] : ' ';
    if (f.echo == 0) shown = ' ';
    else if (f.echo != 1) shown = static_cast<char>(f.echo);
    area[f.slots[i]] = shown;
  }
  w_write_cells(w, column + static_cast<int>(f.prompt.size()), row, area.c_str(),
                static_cast<int>(area.size()), f.data_attr);
}

void register_close_hook() { w_set_close_hook(free_window_fields); }

// The handle counter is not reset, so handles from before stay unknown instead of naming new
// fields.
void free_all_fields() {
  registry().fields.clear();
  registry().window_lists.clear();
}

void append_to_window(WindowHandle w, Field& f) {
  // Appending again to the same window therefore moves the field to the end of its order.
  detach(f);  // a field belongs to one window only
  registry().window_lists[w].push_back(f.handle);
  f.owner = w;
}

void free_field(Field& f) {
  detach(f);
  registry().fields.erase(f.handle);
}

FieldHandle register_field(std::unique_ptr<Field> f) {
  FieldHandle h = registry().next_handle++;
  f->handle = h;
  registry().fields[h] = std::move(f);
  return h;
}

}  // namespace form_detail

using namespace form_detail;

FieldHandle f_create(const char* prompt, const char* template_text) {
  w_set_function(kFnFCreate);
  // A template without a placeholder is refused without an error report, so each field has at
  // least one slot; the edit loop counts on that when it takes the last one.
  if (template_text == nullptr || std::strchr(template_text, '_') == nullptr) return kNoField;
  const int char_class = d_read(26), needs_key = d_read(30);
  const int prompt_attr = d_read(25), data_attr = d_read(24);
  // Set again after the d_read calls, so that f_create is the current function if error 6 follows.
  w_set_function(kFnFCreate);
  try {
    auto f = std::make_unique<Field>();
    f->prompt = prompt != nullptr ? prompt : "";
    f->templ = template_text;
    for (size_t i = 0; i < f->templ.size(); ++i)
      if (f->templ[i] == '_') f->slots.push_back(i);
    f->char_class = char_class;
    f->needs_key = needs_key != 0;
    f->prompt_attr = static_cast<uint8_t>(prompt_attr);
    f->data_attr = static_cast<uint8_t>(data_attr);
    // Comes after the slots and the class are set, since both determine the initial data.
    refill(*f);
    return register_field(std::move(f));
  } catch (const std::bad_alloc&) {
    w_error(6);
    return kNoField;
  }
}

int f_free(FieldHandle h) {
  w_set_function(kFnFFree);
  Field* f = checked_field(h);
  if (f == nullptr) return -1;
  free_field(*f);
  return 0;
}

int f_append(WindowHandle w, int column, int row, FieldHandle h) {
  w_set_function(kFnFAppend);
  Field* f = checked_field_for_window(w, h);
  if (f == nullptr) return -1;
  int width = w_info(w, 2);
  w_set_function(kFnFAppend);
  int length = static_cast<int>(f->prompt.size() + f->templ.size());
  // In a window of width 40, a field of length 29 fits at column 10 (39 is not above 39), while
  // length 30 gives error 45. f_process allows one column more.
  if (column < 0 || row < 0 || column + length > width - 1) {
    w_error(45);
    return -1;
  }
  // Installed before the field joins a window, so that closing the window frees it.
  register_close_hook();
  try {
    append_to_window(w, *f);
  } catch (const std::bad_alloc&) {
    w_error(6);
    return -1;
  }
  f->column = column;
  f->row = row;
  return 0;
}

FieldHandle f_getfield(WindowHandle w, int index) {
  w_set_function(kFnFGetfield);
  if (!w_is_open(w)) {
    w_error(8);
    return kNoField;
  }
  const auto& list = window_fields(w);
  // An index outside the list gives the null handle without reporting an error, so a caller can
  // step through until it gets one.
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return kNoField;
  return list[static_cast<size_t>(index)];
}

int f_count(WindowHandle w) {
  w_set_function(kFnFCount);
  if (!w_is_open(w)) {
    w_error(8);
    return -1;
  }
  return static_cast<int>(window_fields(w).size());
}

int f_range(FieldHandle h, int character_class) {
  w_set_function(kFnFRange);
  Field* f = checked_field(h);
  if (f == nullptr) return -1;
  f->char_class = character_class;
  // Changing the class wipes the text, so it has to be set before f_setbuffer fills the field.
  refill(*f);
  return 0;
}

int f_protect(FieldHandle h, int flag) {
  w_set_function(kFnFProtect);
  Field* f = checked_field(h);
  if (f == nullptr) return -1;
  if (flag != kEnable && flag != kDisable) {
    w_error(46);
    return -1;
  }
  f->is_protected = flag == kEnable;
  return 0;
}

int f_return(FieldHandle h, int flag) {
  w_set_function(kFnFReturn);
  Field* f = checked_field(h);
  if (f == nullptr) return -1;
  // When set, typing into the last placeholder keeps the cursor there until a key leaves the
  // field; otherwise that character moves on to the next field.
  f->needs_key = flag != 0;
  return 0;
}

int f_startclear(FieldHandle h, int flag) {
  w_set_function(kFnFStartclear);
  Field* f = checked_field(h);
  if (f == nullptr) return -1;
  // The earlier setting is returned as 0 or 1 so that a caller can restore it; -1 is kept for a
  // bad handle.
  int previous = f->start_clear ? 1 : 0;
  f->start_clear = flag != 0;
  return previous;
}

int f_echo(FieldHandle h, int echo) {
  w_set_function(kFnFEcho);
  Field* f = checked_field(h);
  if (f == nullptr) return -1;
  f->echo = echo;
  return 0;
}

int f_fillchar(FieldHandle h, int fill) {
  w_set_function(kFnFFillchar);
  Field* f = checked_field(h);
  if (f == nullptr) return -1;
  // Only the low byte counts, and 0 hands the choice back to the picture or class. Existing data
  // keeps its old fill until it is next cleared or refilled.
  f->fill = fill & 0xFF;
  return 0;
}

int f_calls(FieldHandle h, FieldCall entry, FieldCall exit) {
  w_set_function(kFnFCalls);
  Field* f = checked_field(h);
  if (f == nullptr) return -1;
  f->entry = entry;
  f->exit = exit;
  return 0;
}

int f_validate(FieldHandle h, FieldValidator validator, int mode) {
  w_set_function(kFnFValidate);
  Field* f = checked_field(h);
  if (f == nullptr) return -1;
  f->validator = validator;
  // Mode 0 asks the validator when the field is about to be left, mode 1 for each typed character
  // before it is stored.
  f->validate_mode = mode;
  return 0;
}

int f_picture(FieldHandle h, const char* picture) {
  w_set_function(kFnFPicture);
  Field* f = checked_field(h);
  if (f == nullptr) return -1;
  if (picture == nullptr) {  // takes the picture away; the data stays
    f->has_picture = false;
    f->picture.clear();
    return 0;
  }
  // The picture is indexed by template position, literals included, so both lengths must agree:
  // "__/__" needs five characters. A mismatch also drops the picture set before.
  if (std::strlen(picture) != f->templ.size()) {
    f->has_picture = false;
    f->picture.clear();
    w_error(62);
    return -1;
  }
  try {
    f->picture = picture;
  } catch (const std::bad_alloc&) {
    f->has_picture = false;
    f->picture.clear();
    w_error(6);
    return -1;
  }
  // Must precede the refill, which looks at the picture only when this flag is set.
  f->has_picture = true;
  refill(*f);
  return 0;
}

int f_setbuffer(FieldHandle h, const char* text) {
  w_set_function(kFnFSetbuffer);
  Field* f = checked_field(h);
  if (f == nullptr) return -1;
  if (text == nullptr) text = "";
  // The data becomes the text, padded with blanks: a short text leaves its
  // positions empty (the command prompt proposes "" and two letters as typed).
  size_t copied = 0;
  // Text beyond the last placeholder is cut, and neither class nor picture is consulted. "AB" in a
  // field of four placeholders gives "AB" and two blanks, and returns 2.
  while (copied < f->data.size() && text[copied] != '\0') {
    f->data[copied] = text[copied];
    ++copied;
  }
  for (size_t i = copied; i < f->data.size(); ++i) f->data[i] = ' ';
  return static_cast<int>(copied);
}

void f_reset() {
  free_all_fields();
  reset_insert_mode();
  set_current_window(kNoWindow);
}
