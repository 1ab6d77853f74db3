// Editing fields with the keyboard: typed characters against classes and
// pictures, the edit keys, the decimal-point jump, start-clear, insert mode, the
// validation function and range check, the moves between fields and the keys
// f_batch and f_process end with.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/window.h"

namespace {

void ignore_dump(const char*, void*) {}

class FormEditing : public ::testing::Test {
 protected:
  // Starts a fresh virtual PC whose keyboard types `script`. A few spare Esc keys
  // follow, so that a form which fails to end where expected ends there with 27
  // instead of running out of keys.
  void start(const char* script) {
    const std::string keys = std::string(script) + "<Esc><Esc><Esc><Esc>";
    pc::start_headless(keys.c_str(), ignore_dump, nullptr);
    pc::set_video_mode(3);
    f_reset();
    w_reset();
    k_reset();
  }
  void TearDown() override {
    f_reset();
    w_reset();
    k_reset();
  }
  static std::string text_of(FieldHandle f) {
    char out[96];
    f_getstring(f, out, sizeof out);
    return out;
  }
};

// ---- One field, typed keys against the resulting data ------------------------

struct Setup {
  int char_class = kClassPrintable;
  const char* picture = nullptr;
  const char* text = nullptr;  // f_setbuffer after the class and the picture
  bool start_clear = false;
};

struct TypingCase {
  const char* name;
  const char* templ;
  Setup setup;
  const char* keys;
  const char* data;  // f_getstring afterwards
  int end_key;       // what f_batch returned
};

TEST_F(FormEditing, TypedKeysGiveTheData) {
  const TypingCase cases[] = {
      // Character classes and their automatic fill.
      {"printable", "___", {}, "ab<Enter>", "ab", 13},
      {"last placeholder ends the form", "___", {}, "abc", "abc", 'c'},
      {"printable refuses cp437", "___", {}, "<0x00E4>a<Enter>", "a", 13},
      {"class 0 takes cp437", "___", {.char_class = 0}, "<0x00E4>a<Enter>", "\xE4" "a", 13},
      {"extended keys are no characters", "___", {.char_class = 0}, "<F5><PgDn>a<Enter>", "a", 13},
      {"digits fill with zeros", "____", {.char_class = kClassDigits}, "1a2<Enter>", "1200", 13},
      {"letters fill with A", "___", {.char_class = kClassLetters}, "x1<Enter>", "xAA", 13},
      {"space bit fills blanks", "___", {.char_class = kClassDigits | kClassSpace}, "1<Space>2", "1 2", '2'},
      {"signs", "___", {.char_class = kClassDigits | kClassSigns}, "-.+<Enter>", "-+0", 13},
      {"point", "___", {.char_class = kClassDigits | kClassPoint}, "a.5<Enter>", ".50", 13},
      {"literals are skipped", "_-_", {.char_class = kClassDigits | kClassSpace}, "12", "12", '2'},
      // Pictures: what each position accepts, converts and shows when empty.
      {"picture A", "___", {.picture = "AAA"}, "1a<Enter>", "aAA", 13},
      {"picture X", "___", {.picture = "XXX"}, "1<Space>a", "1 a", 'a'},
      {"picture _", "___", {.picture = "___"}, "%<Space>a", "% a", 'a'},
      {"picture 9", "___", {.picture = "999"}, "a1<Enter>", "100", 13},
      {"picture Y", "___", {.picture = "YYY"}, "xy<Enter>", "yNN", 13},
      {"picture N", "___", {.picture = "NNN"}, "-a<Space>1", "a 1", '1'},
      {"picture #", "___", {.picture = "###"}, "a+<Space>5", "+ 5", '5'},
      {"picture !", "___", {.picture = "!!!"}, "a1<Enter>", "A1", 13},
      {"picture &", "___", {.picture = "&&&"}, "1b<Enter>", "BAA", 13},
      {"picture L", "___", {.picture = "LLL"}, "1B<Enter>", "baa", 13},
      {"picture l", "___", {.picture = "lll"}, "A1<Enter>", "a1", 13},
      {"picture U", "___", {.picture = "UUU"}, "1b<Enter>", "BAA", 13},
      {"picture u", "___", {.picture = "uuu"}, "a1<Enter>", "A1", 13},
      {"picture *", "___", {.picture = "***"}, "a<Space><Enter>", "a**", 13},
      {"picture .", "___", {.picture = "..."}, "a.5<Enter>", ".5", 13},
      {"picture per position", "___", {.picture = "A9!"}, "1a1b", "a1B", 'b'},
      {"picture follows template positions", "_-_", {.picture = "9-A"}, "12b", "1b", 'b'},
      {"picture overrides class", "___", {.char_class = kClassDigits, .picture = "AAA"}, "1a<Enter>", "aAA", 13},
      // Edit keys.
      {"backspace", "_____", {.text = "abcde"}, "<End><BS><Enter>", "abce", 13},
      {"backspace on first does nothing", "_____", {.text = "abcde"}, "<BS><Enter>", "abcde", 13},
      {"backspace fills by class", "___", {.char_class = kClassDigits, .text = "123"}, "<Right><BS><Enter>", "230", 13},
      {"del", "_____", {.text = "abcde"}, "<Right><Del><Enter>", "acde", 13},
      {"ctrl-home", "_____", {.text = "abcde"}, "<C-Home><Enter>", "", 13},
      {"ctrl-home letters", "___", {.char_class = kClassLetters, .text = "xyz"}, "<C-Home><Enter>", "AAA", 13},
      {"ctrl-home goes back to the start", "_____", {.text = "abcde"}, "<End><C-Home>xy<Enter>", "xy", 13},
      {"ctrl-end", "_____", {.text = "abcde"}, "<Right><Right><C-End><Enter>", "ab", 13},
      {"home", "_____", {.text = "abcde"}, "<End><Home>x<Enter>", "xbcde", 13},
      {"left and right", "_____", {.text = "abcde"}, "<Right><Right>x<Left><Left>y<Enter>", "ayxde", 13},
      {"ctrl-right to next word", "________", {.text = "ab cd ef"}, "<C-Right>X<Enter>", "ab Xd ef", 13},
      {"ctrl-right before blanks only", "_____", {.text = "ab"}, "<C-Right>X<Enter>", "abX", 13},
      {"ctrl-right past the end", "________", {.text = "ab cd ef"}, "<C-Right><C-Right><C-Right>", "ab cd ef", 0x4D00},
      {"ctrl-left to word start", "________", {.text = "ab cd ef"}, "<End><C-Left>X<Enter>", "ab cd Xf", 13},
      {"ctrl-left to previous word", "________", {.text = "ab cd ef"}, "<End><Left><Left><C-Left>X<Enter>", "ab Xd ef", 13},
      {"ctrl-left past the start", "_____", {.text = "abcde"}, "<C-Left>", "abcde", 0x4B00},
      {"right past the end", "___", {.text = "abc"}, "<End><Right>", "abc", 0x4D00},
      {"left past the start", "___", {.text = "abc"}, "<Left>", "abc", 0x4B00},
      {"up", "___", {.text = "abc"}, "<Up>", "abc", 0x4800},
      {"down", "___", {.text = "abc"}, "<Down>", "abc", 0x5000},
      {"esc", "___", {.text = "abc"}, "x<Esc>", "xbc", 27},
      {"help key does nothing", "___", {.text = "abc"}, "<F1>x<Enter>", "xbc", 13},
      // Start-clear: the first character typed clears, unless an edit or cursor key came first.
      {"start-clear", "_____", {.text = "abcde", .start_clear = true}, "x<Enter>", "x", 13},
      {"start-clear after a cursor key", "_____", {.text = "abcde", .start_clear = true}, "<Right>x<Enter>", "axcde", 13},
      {"start-clear after home", "_____", {.text = "abcde", .start_clear = true}, "<Home>x<Enter>", "xbcde", 13},
      {"start-clear after a rejected key", "_____", {.char_class = kClassLetters, .text = "abcde", .start_clear = true}, "1x<Enter>", "xAAAA", 13},
      // The decimal-point jump.
      {"point jump", "_____.___", {.char_class = kClassDigits | kClassSpace}, "2.5<Enter>", "    25", 13},
      {"jump between equal literals", "__.__.__", {.char_class = kClassDigits | kClassSpace}, "1.2.3<Enter>", " 1 23", 13},
      {"literal without placeholder after", "___ V", {}, "a<Space>b", "a b", 'b'},
  };
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.keys);
    WindowHandle w = w_open(1, 1, 70, 3);
    FieldHandle f = f_create("Value ", c.templ);
    ASSERT_EQ(f_append(w, 1, 1, f), 0);
    f_range(f, c.setup.char_class);
    if (c.setup.picture) {
      ASSERT_EQ(f_picture(f, c.setup.picture), 0);
    }
    if (c.setup.text) f_setbuffer(f, c.setup.text);
    f_startclear(f, c.setup.start_clear ? 1 : 0);
    EXPECT_EQ(f_batch(w, kNoField), c.end_key);
    EXPECT_EQ(text_of(f), c.data);
    EXPECT_FALSE(f_insert_mode());
  }
}

// ---- Number fields filled with f_setfloat, edited, read back ------------------

struct FloatTypingCase {
  const char* templ;
  double initial;
  bool start_clear;
  const char* keys;
  double value;
};

TEST_F(FormEditing, EditedNumberFieldsReadBack) {
  const FloatTypingCase cases[] = {
      {"_.___", 0.5, true, "7<Enter>", 7.0},
      {"_____.___", 12.5, true, "2.5<Enter>", 2.5},
      {"_____.___", 12.5, true, "3.25<Enter>", 3.25},
      {"_____.___", 12.5, true, ".5<Enter>", 0.5},
      {"_____.___", 12.5, false, "7.<Enter>", 7.5},    // the fraction stays
      {"_____.___", 12.5, false, "<Right>9<Enter>", 912.5},  // " 9 12.500": nothing clears
      {"_____.___ V", 12.5, true, "1<Enter>", 1.0},
      {"____.__", 1.25, true, "-1<Enter>", 1.0},        // sign-less: '-' is refused
  };
  for (const FloatTypingCase& c : cases) {
    SCOPED_TRACE(std::string(c.templ) + " " + c.keys);
    start(c.keys);
    WindowHandle w = w_open(1, 1, 70, 3);
    FieldHandle f = f_create("Value ", c.templ);
    f_append(w, 1, 1, f);
    f_setfloat(f, c.initial, kEnable, kDisable);
    f_startclear(f, c.start_clear ? 1 : 0);
    EXPECT_EQ(f_batch(w, kNoField), 13);
    EXPECT_DOUBLE_EQ(f_getfloat(f), c.value);
  }
}

TEST_F(FormEditing, FirstKeyClearsAFloatFieldToItsFill) {
  // "_.___" holding 0.5: the first key clears the field to the fill its
  // f_setfloat class gives (blanks with blank-pad, zeros without).
  struct Case {
    int blank_pad;
    const char* data;   // f_getstring afterwards
    const char* shown;  // the template area as drawn at the end
  } cases[] = {
      {kEnable, "7", "7.   "},
      {kDisable, "7000", "7.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blank_pad);
    start("7<Enter>");
    WindowHandle w = w_open(1, 1, 70, 3);
    FieldHandle f = create_field("Value ", "_.___");
    f_append(w, 1, 1, f);
    f_setfloat(f, 0.5, c.blank_pad, kDisable);
    EXPECT_EQ(f_batch(w, kNoField), 13);
    EXPECT_EQ(text_of(f), c.data);
    EXPECT_DOUBLE_EQ(f_getfloat(f), 7.0);
    // Screen row = window 1 + field 1; column = window 1 + field 1 + prompt 6.
    const pc::Cell* row = pc::text_page(0) + 2 * pc::text_columns() + 8;
    std::string shown;
    for (int i = 0; i < 5; ++i) shown += static_cast<char>(row[i].ch);
    EXPECT_EQ(shown, c.shown);
  }
}

TEST_F(FormEditing, PointJumpMovesTheTypedDigitsBeforeThePoint) {
  // "2", ".", "5" into "_____.___": four blanks, '2', the point, '5', two blanks.
  start("2.5<Enter>");
  WindowHandle w = w_open(1, 1, 70, 3);
  FieldHandle f = f_create("", "_____.___");
  f_range(f, kClassDigits | kClassSpace);
  f_append(w, 0, 0, f);
  f_batch(w, kNoField);
  const pc::Cell* row = pc::text_page(0) + 1 * pc::text_columns() + 1;
  std::string shown;
  for (int i = 0; i < 9; ++i) shown += static_cast<char>(row[i].ch);
  EXPECT_EQ(shown, "    2.5  ");
}

// ---- Insert mode -----------------------------------------------------------

struct CursorSample {
  int row = -1, column = -1, start = -1, end = -1;
};
std::vector<CursorSample> cursor_samples;
void sample_cursor(uint16_t) {
  CursorSample s;
  pc::get_cursor(0, &s.row, &s.column);
  pc::get_cursor_shape(&s.start, &s.end);
  cursor_samples.push_back(s);
}

TEST_F(FormEditing, InsertModeIsOneFlagKeptAcrossForms) {
  // F9 samples the hardware cursor while the form waits for a key.
  start("<F9><Ins><F9>x<Enter>" "y<F9><Enter>" "<Ins>z<Enter>");
  k_activate(0x4300, sample_cursor, kNoWindow);
  cursor_samples.clear();
  WindowHandle w = w_open(1, 1, 70, 3);
  FieldHandle f = f_create("Value ", "_____");
  f_append(w, 1, 1, f);
  f_setbuffer(f, "abcd");
  f_batch(w, kNoField);
  EXPECT_EQ(text_of(f), "xabcd");  // the last character shifted out
  EXPECT_TRUE(f_insert_mode());
  f_batch(w, kNoField);  // a new form: still inserting
  EXPECT_EQ(text_of(f), "yxabc");
  f_batch(w, kNoField);  // Ins again: overwriting
  EXPECT_EQ(text_of(f), "zxabc");
  EXPECT_FALSE(f_insert_mode());

  // The cursor sits on the edited placeholder: screen column = window 1 +
  // field 1 + prompt 6 + position; row = window 1 + field 1.
  ASSERT_EQ(cursor_samples.size(), 3u);
  EXPECT_EQ(cursor_samples[0].row, 2);
  EXPECT_EQ(cursor_samples[0].column, 8);
  EXPECT_EQ(cursor_samples[0].start, 6);  // the window's shape
  EXPECT_EQ(cursor_samples[0].end, 7);
  EXPECT_EQ(cursor_samples[1].start, 3);  // the insert block of a colour display
  EXPECT_EQ(cursor_samples[1].end, 7);
  EXPECT_EQ(cursor_samples[2].column, 9);  // one on after "y"
}

TEST_F(FormEditing, CursorJumpsPastThePoint) {
  start("12.<F9><Esc>");
  k_activate(0x4300, sample_cursor, kNoWindow);
  cursor_samples.clear();
  WindowHandle w = w_open(1, 1, 70, 3);
  FieldHandle f = f_create("Hz ", "_____.___");
  f_append(w, 1, 1, f);
  f_batch(w, kNoField);
  ASSERT_EQ(cursor_samples.size(), 1u);
  EXPECT_EQ(cursor_samples[0].column, 1 + 1 + 3 + 6);  // first placeholder after the point
}

// ---- Several fields: moves and the key that ends the form --------------------

struct FormCase {
  const char* name;
  const char* keys;
  int protected_field;  // -1 none
  int needs_key_field;  // -1 none
  int start_field;      // -1: start with the null handle, -2: with a field not in the window
  const char* data[3];
  int end_key;
};

TEST_F(FormEditing, MovesBetweenFieldsAndEndKeys) {
  const FormCase cases[] = {
      {"enter through all", "a<Enter>b<Enter>c<Enter>", -1, -1, -1, {"a", "b", "c"}, 13},
      {"up on the first field", "<Up>", -1, -1, -1, {"", "", ""}, 0x4800},
      {"left on the first field", "<Left>", -1, -1, -1, {"", "", ""}, 0x4B00},
      {"down moves forward", "<Down><Down>x<Down>", -1, -1, -1, {"", "", "x"}, 0x5000},
      {"up moves back", "<Enter><Up>x<Enter><Enter><Enter>", -1, -1, -1, {"x", "", ""}, 13},
      {"left enters on the last placeholder", "<Enter><Left>x<Enter><Enter>", -1, -1, -1, {"  x", "", ""}, 13},
      {"ctrl-left enters on the last placeholder", "<Enter><C-Left>x<Enter><Enter>", -1, -1, -1, {"  x", "", ""}, 13},
      {"esc ends at once", "a<Enter>b<Esc>", -1, -1, -1, {"a", "b", ""}, 27},
      {"full last field ends the form", "<Enter><Enter>xyz", -1, -1, -1, {"", "", "xyz"}, 'z'},
      {"full field moves on", "abcd<Enter><Enter>", -1, -1, -1, {"abc", "d", ""}, 13},
      {"needs-key keeps the cursor", "<Enter><Enter>xyzw<Enter>", -1, 2, -1, {"", "", "xyw"}, 13},
      {"needs-key: right still leaves", "<Enter><Enter>xyz<Right>", -1, 2, -1, {"", "", "xyz"}, 0x4D00},
      {"tab stays on the last field", "<Tab><Tab><Tab>x<Enter>", -1, -1, -1, {"", "", "x"}, 13},
      {"shift-tab stays on the first", "<S-Tab>x<Enter><Enter><Enter>", -1, -1, -1, {"x", "", ""}, 13},
      {"shift-tab moves back", "<Enter><Enter><S-Tab>x<Enter><Enter>", -1, -1, -1, {"", "x", ""}, 13},
      {"ctrl-pgdn to the last", "<C-PgDn>x<Enter>", -1, -1, -1, {"", "", "x"}, 13},
      {"ctrl-pgup to the first", "<C-PgDn><C-PgUp>x<Enter><Enter><Enter>", -1, -1, -1, {"x", "", ""}, 13},
      {"protected field is skipped", "a<Enter>b<Enter>", 1, -1, -1, {"a", "", "b"}, 13},
      {"ctrl-pgdn to the last unprotected", "<C-PgDn>x<Enter><Enter>", 2, -1, -1, {"", "x", ""}, 13},
      {"ctrl-pgup past a protected first", "<Enter><C-PgUp>x<Enter><Enter>", 0, -1, -1, {"", "x", ""}, 13},
      {"up stops at a protected first", "<Up>", 0, -1, -1, {"", "", ""}, 0x4800},
      {"start field", "x<Enter>", -1, -1, 2, {"", "", "x"}, 13},
      {"protected start field starts on the first", "x<Enter><Enter><Enter>", 1, -1, 1, {"x", "", ""}, 13},
      {"foreign start field starts on the first", "x<Enter><Enter><Enter>", -1, -1, -2, {"x", "", ""}, 13},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.keys);
    WindowHandle w = w_open(1, 1, 40, 5);
    FieldHandle f[3];
    for (int i = 0; i < 3; ++i) {
      f[i] = f_create("Field ", "___");
      f_append(w, 1, i + 1, f[i]);
    }
    if (c.protected_field >= 0) f_protect(f[c.protected_field], kEnable);
    if (c.needs_key_field >= 0) f_return(f[c.needs_key_field], 1);
    const FieldHandle foreign = f_create("Other ", "___");  // never appended
    const FieldHandle start = c.start_field >= 0 ? f[c.start_field] : c.start_field == -2 ? foreign : kNoField;
    EXPECT_EQ(f_batch(w, start), c.end_key);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(text_of(f[i]), c.data[i]) << "field " << i;
  }
}

TEST_F(FormEditing, ProcessEditsOneFieldAlone) {
  struct Case {
    const char* keys;
    const char* data;
    int end_key;
  } cases[] = {
      {"ab<Enter>", "ab", 13},
      {"abc", "abc", 'c'},
      {"a<Esc>", "a", 27},
      {"<Tab><S-Tab><C-PgUp><C-PgDn>b<Up>", "b", 0x4800},  // nowhere to go: the field stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    start(c.keys);
    WindowHandle w = w_open(1, 1, 40, 3);
    FieldHandle f = f_create("Name ", "___");
    EXPECT_EQ(f_process(w, 1, 1, f), c.end_key);
    EXPECT_EQ(text_of(f), c.data);
    EXPECT_EQ(f_count(w), 0);  // edited alone, not appended
    EXPECT_EQ(f_free(f), 0);
  }
}

// ---- Validation --------------------------------------------------------------

std::vector<int> validated_keys;
int refuse_once_count = 0;
int refuse_first_time(FieldHandle, int key) {
  validated_keys.push_back(key);
  return refuse_once_count++ == 0 ? kValidateRefuse : kValidateAccept;
}
int take_only_a(FieldHandle, int key) { return key == 'a' ? kValidateAccept : 0; }

TEST_F(FormEditing, RefusedLeaveKeepsEditingAndTheStartClear) {
  // Every way of leaving asks the validation function first. The first leave is
  // refused; start-clear is still pending then, so 'x' clears the field.
  struct Case {
    const char* keys;
    std::vector<int> asked;
    int end_key;
  } cases[] = {
      {"<Enter>x<Enter>", {13, 13}, 13},
      // After Esc the check is asked about the text once more, with no key.
      {"<Esc>x<Esc>", {27, 27, kEscapeCheckKey}, 27},
      {"<Up>x<Down>", {0x4800, 0x5000}, 0x5000},
      {"<Tab>x<Enter>", {9, 13}, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    start(c.keys);
    validated_keys.clear();
    refuse_once_count = 0;
    WindowHandle w = w_open(1, 1, 40, 3);
    FieldHandle f = create_field("Name ", "_____");
    f_append(w, 1, 1, f);
    f_setbuffer(f, "abcde");
    f_validate(f, refuse_first_time, 0);
    EXPECT_EQ(f_batch(w, kNoField), c.end_key);
    EXPECT_EQ(text_of(f), "x");
    EXPECT_EQ(validated_keys, c.asked);
  }
}

TEST_F(FormEditing, FilledLastPlaceholderAsksTheValidationWithTheTypedKey) {
  // The refused automatic leave puts the cursor back on the first placeholder;
  // with start-clear the next key starts a new entry, without it the next key
  // overwrites the first position.
  struct Case {
    bool start_clear;
    const char* keys;
    const char* data;
    std::vector<int> asked;
    int end_key;
  } cases[] = {
      {true, "abcxyz", "xyz", {'c', 'z'}, 'z'},
      {true, "abcx<Enter>", "x", {'c', 13}, 13},
      {false, "abcd<Enter>", "dbc", {'c', 13}, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    start(c.keys);
    validated_keys.clear();
    refuse_once_count = 0;
    WindowHandle w = w_open(1, 1, 40, 3);
    FieldHandle f = c.start_clear ? create_field("Name ", "___") : f_create("Name ", "___");
    f_append(w, 1, 1, f);
    f_validate(f, refuse_first_time, 0);
    EXPECT_EQ(f_batch(w, kNoField), c.end_key);
    EXPECT_EQ(text_of(f), c.data);
    EXPECT_EQ(validated_keys, c.asked);
  }
}

// A refused entry is typed over from the start: "300" refused, then "255".
TEST_F(FormEditing, AnEntryTheRangeRefusesIsReplacedByTheNextOne) {
  for (const char* keys : {"300<Enter>255<Enter>", "3000255<Enter>", "300<Left><Left>9<Enter>255<Enter>"}) {
    SCOPED_TRACE(keys);
    start(keys);
    WindowHandle w = w_open(1, 1, 40, 3);
    FieldHandle f = create_field("Level [ 0 - 255 ] ", "____");
    f_range(f, kClassDigits);
    f_append(w, 1, 1, f);
    f_setint(f, 7, kEnable, kDisable, 0);
    f_validate(f, range_check, 0);
    field_bounds.lower[0] = 0;
    field_bounds.upper[0] = 255;
    EXPECT_EQ(f_batch(w, kNoField), 13);
    EXPECT_EQ(f_getint(f), 255);
  }
}

TEST_F(FormEditing, ValidationInCharacterModeTakesOnlyAcceptedCharacters) {
  start("xab<Enter>");
  WindowHandle w = w_open(1, 1, 40, 3);
  FieldHandle f = f_create("Name ", "___");
  f_append(w, 1, 1, f);
  f_validate(f, take_only_a, 1);
  EXPECT_EQ(f_batch(w, kNoField), 13);  // Enter is not asked in this mode
  EXPECT_EQ(text_of(f), "a");
}

TEST_F(FormEditing, RangeCheckUsesTheBoundsOfTheFieldIndex) {
  // Field 0 takes 0..100, field 1 takes 10..20. Refused values stay editable.
  start("500<C-Home><Home>42<Enter>"  // 500 refused, 42 taken
        "5<Enter><C-Home><Home>20<Enter>");  // 5 below 10 refused, 20 (the bound) taken
  WindowHandle w = w_open(1, 1, 40, 4);
  FieldHandle f[2];
  for (int i = 0; i < 2; ++i) {
    f[i] = create_field("Count ", "___");
    f_range(f[i], kClassDigits | kClassSpace);
    f_append(w, 1, i + 1, f[i]);
    f_validate(f[i], range_check, 0);
  }
  field_bounds.lower[0] = 0;
  field_bounds.upper[0] = 100;
  field_bounds.lower[1] = 10;
  field_bounds.upper[1] = 20;
  EXPECT_EQ(f_batch(w, kNoField), 13);
  EXPECT_EQ(f_getint(f[0]), 42);
  EXPECT_EQ(f_getint(f[1]), 20);
}

// Esc ends the form at once; a text the field's check refuses then gets back
// the value the field opened with, also when that one was out of range already.
TEST_F(FormEditing, EscKeepsNoValueTheCheckRefuses) {
  struct Case {
    const char* keys;
    int opening;
    int kept;
  } cases[] = {
      {"99<Esc>", 7, 7},        // refused: back to the opening value
      {"5<Esc>", 7, 5},         // accepted: taken
      {"<Esc>", 50, 50},        // out of range from the start, untouched
      {"99<Esc>", 50, 50},      // out of range from the start, typed over
      {"<Right>9<Esc>", 1, 1},  // "19" refused
      {"<Right>0<Esc>", 1, 10}, // "10" is the bound
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    start(c.keys);
    WindowHandle w = w_open(1, 1, 40, 4);
    FieldHandle f = create_field("Count ", "___");
    f_range(f, kClassDigits | kClassSpace);
    f_append(w, 1, 1, f);
    f_setint(f, c.opening, kEnable, kDisable, 0);
    f_validate(f, range_check, 0);
    field_bounds.lower[0] = 0;
    field_bounds.upper[0] = 10;
    EXPECT_EQ(f_batch(w, kNoField), 27);
    EXPECT_EQ(f_getint(f), c.kept);
  }
}

// Every field is asked, not only the one Esc was typed in; a field without a
// check keeps what was typed, and so does a form run by f_process.
int refuse_nines(FieldHandle f, int key) {
  if (key == 27) return kValidateAccept;
  char text[8] = "";
  f_getstring(f, text, sizeof text);
  return text[0] == '9' ? kValidateRefuse : kValidateAccept;
}
int gate_limit = 0;  // what the first field last accepted bounds the second
int check_first(FieldHandle f, int key) {
  if (key == 27) return kValidateAccept;
  if (f_getint(f) > 5) return kValidateRefuse;
  gate_limit = 10 - f_getint(f);
  return kValidateAccept;
}
int check_second(FieldHandle f, int key) {
  if (key == 27) return kValidateAccept;
  return f_getint(f) > gate_limit ? kValidateRefuse : kValidateAccept;
}

TEST_F(FormEditing, EscAsksEveryFieldInTurnAndTheChecksSeeTheValuesKept) {
  // The first field opens with 4 (the second may hold up to 6); 1 is accepted
  // (up to 9), so 8 passes in the second; 7 then typed into the first and
  // abandoned with Esc goes back to 4, and against the 4 kept the second field's
  // 8 is refused too: it goes back to its 3.
  start("1<Enter>8<Up>7<Esc>");
  WindowHandle w = w_open(1, 1, 40, 4);
  FieldHandle first = create_field("First  ", "__");
  FieldHandle second = create_field("Second ", "__");
  for (FieldHandle f : {first, second}) f_range(f, kClassDigits | kClassSpace);
  f_append(w, 1, 1, first);
  f_append(w, 1, 2, second);
  f_setint(first, 4, kEnable, kDisable, 0);
  f_setint(second, 3, kEnable, kDisable, 0);
  f_validate(first, check_first, 0);
  f_validate(second, check_second, 0);
  gate_limit = 6;
  EXPECT_EQ(f_batch(w, kNoField), 27);
  EXPECT_EQ(f_getint(first), 4);
  EXPECT_EQ(f_getint(second), 3);
  EXPECT_EQ(gate_limit, 6);

  start("95<Esc>95<Esc>");
  w = w_open(1, 1, 40, 3);
  FieldHandle alone = create_field("Name ", "___");
  f_setbuffer(alone, "abc");
  f_validate(alone, refuse_nines, 0);
  EXPECT_EQ(f_process(w, 1, 1, alone), 27);
  EXPECT_EQ(text_of(alone), "abc");
  f_validate(alone, nullptr, 0);
  EXPECT_EQ(f_process(w, 1, 1, alone), 27);
  EXPECT_EQ(text_of(alone), "95");
  EXPECT_EQ(f_free(alone), 0);
}

// ---- Entry and exit functions, rejected-key beep, unchecked classes ------------

std::vector<std::string> calls;
int note_entry(FieldHandle) { calls.push_back("entry"); return 0; }
int note_exit(FieldHandle) { calls.push_back("exit"); return 0; }

TEST_F(FormEditing, EntryAndExitFunctionsFrameEachVisit) {
  start("<Enter><Up><Enter><Enter>");
  calls.clear();
  WindowHandle w = w_open(1, 1, 40, 4);
  FieldHandle a = f_create("A ", "___");
  FieldHandle b = f_create("B ", "___");
  f_append(w, 1, 1, a);
  f_append(w, 1, 2, b);
  f_calls(b, note_entry, note_exit);
  f_batch(w, kNoField);  // a, b, a, b
  EXPECT_EQ(calls, (std::vector<std::string>{"entry", "exit", "entry", "exit"}));
}

TEST_F(FormEditing, RejectedKeyBeepsOnlyWhenAsked) {
  struct Case {
    int beep_default;
    int check_default;
    const char* data;
    int beeps;
  } cases[] = {
      {0, 1, "1", 0},    // 'x' ignored quietly
      {1, 1, "1", 2},    // 'x' and F5 beep, the help key does not
      {0, 0, "x1", 0},   // class not checked: 'x' taken
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.beep_default * 10 + c.check_default);
    start("x<F1><F5>1<Enter>");
    d_change(28, c.beep_default);
    d_change(27, c.check_default);
    WindowHandle w = w_open(1, 1, 40, 3);
    FieldHandle f = f_create("N ", "___");
    f_range(f, kClassDigits | kClassSpace);
    f_append(w, 1, 1, f);
    int before = pc::beep_count();
    f_batch(w, kNoField);
    EXPECT_EQ(text_of(f), c.data);
    EXPECT_EQ(pc::beep_count() - before, c.beeps);
  }
}

}  // namespace
