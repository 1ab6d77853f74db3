// Form fields outside editing: numbers formatted into the data and read back,
// strings, fill characters and pictures, drawing, the window's field list freed
// on close, the bounds lookup, and the error codes through the error box.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "pc/pc.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/window.h"

namespace {

// Passed to pc::start_headless with a null context pointer. It drops both arguments, so these
// tests see the screen only by reading the cells of pc::text_page.
void ignore_dump(const char*, void*) {}

// Fixture that gives each test a freshly started PC with form, window and keyboard state reset. A
// test that needs keystrokes or error-box replies calls start() again with its own script, and
// does so before it creates windows or fields, because the reset covers those too.
class FormFields : public ::testing::Test {
 protected:
  // A fresh virtual PC; `script` answers the error boxes ('r' returns an error).
  void SetUp() override { start(""); }
  // The machine has to run before the video mode can be set, and the three resets follow so that
  // the modules begin on the new screen. Tests also call this inside loops, where it discards the
  // previous case's window and field without closing or freeing them.
  void start(const char* script) {
    pc::start_headless(script, ignore_dump, nullptr);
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
  // f_getstring removes trailing blanks, so an all-blank field gives an empty string and expected
  // values must be written without their trailing blanks. The 96 bytes include the terminator; the
  // longest data read here is 11 characters.
  static std::string text_of(FieldHandle f) {
    char out[96];
    f_getstring(f, out, sizeof out);
    return out;
  }
  // Screen text of `length` cells from (row, column), 0-based.
  static std::string screen_at(int row, int column, int length) {
    // Cells lie row after row in page 0. With the 80 columns of mode 3, (1, 3) is cell 1 * 80 + 3
    // = 83.
    const pc::Cell* cells = pc::text_page(0) + row * pc::text_columns() + column;
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(cells[i].ch);
    return text;
  }
};

// ---- Integers ----------------------------------------------------------------

struct IntCase {
  // Each '_' is one data cell. These templates hold no literals, so the template's length is also
  // the data's length.
  const char* templ;
  int32_t value;
  int blank_pad, sign, right_justify;
  const char* data;  // the whole data, trailing blanks included
  // Tested through its kClassSpace bit alone: with the bit the field is cleared to blanks, without
  // it to '0'.
  int char_class;    // that f_setint leaves
};

TEST_F(FormFields, SetIntFormatsAndReadsBack) {
  const IntCase cases[] = {
      {"__", 3, kEnable, kDisable, 0, "3 ", kClassDigits | kClassSpace},
      {"____", -5, kEnable, kEnable, 0, "-5  ", kClassDigits | kClassSigns | kClassSpace},
      {"____", 5, kEnable, kEnable, 0, "+5  ", kClassDigits | kClassSigns | kClassSpace},
      {"____", 42, kDisable, kDisable, 1, "0042", kClassDigits},
      {"____", 42, kEnable, kDisable, 1, "  42", kClassDigits | kClassSpace},
      {"____", 7, kDisable, kEnable, 1, "+007", kClassDigits | kClassSigns},
      {"___", 12345, kEnable, kDisable, 0, "345", kClassDigits | kClassSpace},  // the last 3 characters
      {"___", -12, kEnable, kDisable, 0, "-12", kClassDigits | kClassSpace},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(std::string(c.templ) + " " + std::to_string(c.value));
    FieldHandle f = f_create("", c.templ);
    // The return value is the full data length, padding included: 3 in "__" returns 2, not 1.
    EXPECT_EQ(f_setint(f, c.value, c.blank_pad, c.sign, c.right_justify),
              static_cast<int>(std::string(c.templ).size()));
    // Drop the trailing blanks as f_getstring does, so "-5  " is compared as "-5".
    std::string data = c.data;
    while (!data.empty() && data.back() == ' ') data.pop_back();
    EXPECT_EQ(text_of(f), data);
    // The expectation comes from the stored text and not from the value passed in, as the two
    // differ after truncation: 12345 in three cells reads back as 345.
    EXPECT_EQ(f_getint(f), std::stoi(c.data));
    // The class shows in the fill that Ctrl-Home writes.
    WindowHandle w = w_open(1, 1, 20, 2);
    // Both keys are queued before f_process runs and reads them: the first clears the field to its
    // fill character, the second ends the editing.
    k_addkey(key::kCtrlHome);
    k_addkey(key::kEnter);
    // The field is shown directly and never appended to the window, so w_close does not free it
    // and the f_free at the end of the loop is still valid.
    f_process(w, 0, 0, f);
    w_close(w);
    // Example: the class left by "0042" has no space bit, so the cleared field reads "0000"; the
    // one left by "  42" has it, so the field is blank and reads as an empty string.
    char expected_fill = (c.char_class & kClassSpace) ? ' ' : '0';
    EXPECT_EQ(text_of(f), expected_fill == ' ' ? std::string()
                                               : std::string(std::string(c.templ).size(), '0'));
    f_free(f);
  }
}

// Both values lie outside the 16-bit range. The template has eleven cells, just enough for
// "-2000000000"; right-justified without blank padding, 123456 gets five leading zeros.
TEST_F(FormFields, SetLongKeepsThirtyTwoBits) {
  FieldHandle f = f_create("", "___________");
  f_setlong(f, -2000000000, kEnable, kDisable, 0);
  EXPECT_EQ(text_of(f), "-2000000000");
  EXPECT_EQ(f_getlong(f), -2000000000);
  f_setlong(f, 123456, kDisable, kDisable, 1);
  EXPECT_EQ(text_of(f), "00000123456");
  EXPECT_EQ(f_getlong(f), 123456);
}

// Leading blanks and tabs are skipped, one sign is accepted, and conversion stops at the first
// character that is no digit; with no digits the result is 0. f_getint then wraps to 16 bits, so
// 40000 becomes -25536, while f_getlong keeps 40000.
TEST_F(FormFields, IntegersReadAsTheStandardConversion) {
  struct Case {
    const char* data;
    int as_int;
    int32_t as_long;
  } cases[] = {
      {"  12ab", 12, 12},
      {"abc", 0, 0},
      {"-", 0, 0},
      {" +7", 7, 7},
      {"\t-31", -31, -31},
      {"40000", 40000 - 65536, 40000},  // a form integer is a 16-bit word
  };
  // One field serves all cases, since f_setbuffer replaces the whole data and blanks the rest;
  // nothing of "  12ab" remains behind "abc".
  FieldHandle f = f_create("", "______");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    f_setbuffer(f, c.data);
    EXPECT_EQ(f_getint(f), c.as_int);
    EXPECT_EQ(f_getlong(f), c.as_long);
  }
}

// ---- Floats -------------------------------------------------------------------

struct FloatCase {
  const char* templ;
  double value;
  int blank_pad, sign;
  const char* shown;  // the template area as drawn
  // Differs from `value` where the field could not hold everything, as when the sign is switched
  // off or leading digits are cut.
  double read_back;
};

// The placeholders after the point set the number of decimals, and the number is right-justified
// before it. In "___.__", 3.25 has two cells to spare on the left: blanks with blank padding,
// zeros without, and a sign takes one of them.
TEST_F(FormFields, SetFloatFormatsAroundThePoint) {
  const FloatCase cases[] = {
      {"_____.___ V", 12.5, kEnable, kDisable, "   12.500 V", 12.5},
      {"_.___", 0.5, kEnable, kDisable, "0.500", 0.5},
      {"___.__", -3.25, kEnable, kDisable, "  3.25", 3.25},  // sign-less: the magnitude
      {"___.__", -3.25, kEnable, kEnable, " -3.25", -3.25},
      {"___.__", 3.25, kDisable, kEnable, "+03.25", 3.25},
      {"___.__", 3.25, kDisable, kDisable, "003.25", 3.25},
      {"_____.___", 123456.5, kEnable, kDisable, "23456.500", 23456.5},  // the last 9 characters
      {"__.__ Hz", 0.0, kEnable, kDisable, " 0.00 Hz", 0.0},
  };
  for (const FloatCase& c : cases) {
    SCOPED_TRACE(std::string(c.templ) + " " + std::to_string(c.value));
    start("<Esc>");
    WindowHandle w = w_open(1, 1, 40, 3);
    FieldHandle f = f_create("F ", c.templ);
    f_append(w, 0, 0, f);
    // Unlike f_setint, which returns the data length, success here is 0.
    EXPECT_EQ(f_setfloat(f, c.value, c.blank_pad, c.sign), 0);
    EXPECT_DOUBLE_EQ(f_getfloat(f), c.read_back);
    f_batch(w, kNoField);  // draws the field; Esc ends it at once
    // The window starts at column 1 and the prompt "F " takes two cells, so the template begins at
    // column 3. Its literals, such as " V", are compared too.
    EXPECT_EQ(screen_at(1, 3, static_cast<int>(std::string(c.templ).size())), c.shown);
  }
}

// The data is first merged into the template, then everything but digits, signs and points is
// removed, and the rest is converted. "1234" in "__.__ Hz" becomes "12.34 Hz", then "12.34".
// "1e51e5" in "x___y___" becomes "x1e5y1e5", then "1515", so no exponent is ever seen.
TEST_F(FormFields, GetFloatReadsDigitsSignsAndPointsOfTheMergedTemplate) {
  struct Case {
    const char* templ;
    const char* data;
    double value;
  } cases[] = {
      {"__.__ Hz", "1234", 12.34},
      {"_____.___", "", 0.0},           // a blank field
      {"_____.___", "   -2 75 ", -2.75},  // blanks inside are removed
      {"_____.___", "  +1 5", 1.5},
      {"_____.___", "1-2", 1.0},         // conversion stops at the second sign
      {"______", "+-5", 0.0},
      {"x___y___", "1e51e5", 1515.0},    // letters are removed, even 'e'
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.templ) + " '" + c.data + "'");
    FieldHandle f = f_create("", c.templ);
    f_setbuffer(f, c.data);
    EXPECT_DOUBLE_EQ(f_getfloat(f), c.value);
    f_free(f);
  }
}

// ---- Strings, fill characters, pictures ------------------------------------------

TEST_F(FormFields, SetBufferAndGetStringAreBounded) {
  FieldHandle f = f_create("", "_____");
  EXPECT_EQ(f_setbuffer(f, "abcdefg"), 5);
  EXPECT_EQ(text_of(f), "abcde");
  char small[3];
  // The size counts the terminator, so three bytes take two characters and the return value is the
  // number of characters stored.
  EXPECT_EQ(f_getstring(f, small, sizeof small), 2);
  EXPECT_STREQ(small, "ab");
  EXPECT_EQ(f_setbuffer(f, "ab"), 2);
  char out[16];
  EXPECT_EQ(f_getstring(f, out, sizeof out), 2);  // trailing blanks removed
  // f_range refills the data with the class's fill character, here '0', so it has to come before
  // the f_setbuffer that follows.
  f_range(f, kClassDigits);
  f_setbuffer(f, "1");
  // The rest is blank, whatever the fill character: "1" must not read as 10000.
  EXPECT_EQ(text_of(f), "1");
  EXPECT_EQ(f_getint(f), 1);
}

// The steps run in order on one field, each overwriting the data the step before left. A single
// class of letters or digits fills with 'A' or '0', the other classes tried fill with blanks, and
// a picture fills each position by its own character: "9Y*" gives "0N*". f_fillchar comes last
// because its '#' then overrides the '0' of the digit class.
TEST_F(FormFields, RangePictureAndFillcharRefillTheData) {
  FieldHandle f = f_create("", "___");
  f_setbuffer(f, "xyz");
  struct Step {
    std::function<void()> change;
    const char* data;
  } steps[] = {
      {[&] { f_range(f, kClassLetters); }, "AAA"},
      {[&] { f_range(f, kClassDigits); }, "000"},
      {[&] { f_range(f, kClassDigits | kClassSpace); }, ""},
      {[&] { f_range(f, kClassLetters | kClassPrintable); }, ""},
      {[&] { f_range(f, kClassSigns); }, ""},
      {[&] { f_range(f, 0); }, ""},
      {[&] { f_picture(f, "9Y*"); }, "0N*"},
      {[&] { f_picture(f, "&L9"); }, "Aa0"},
      {[&] { f_fillchar(f, '#'); f_range(f, kClassDigits); }, "###"},
  };
  for (const Step& s : steps) {
    s.change();
    EXPECT_EQ(text_of(f), s.data);
  }
}

// Echo 1 shows the data, 0 shows blanks, and another character stands in for every cell, including
// the unused third one, so "ab" appears as "***". The stored data stays "ab" in each case.
TEST_F(FormFields, EchoHidesTheData) {
  struct Case {
    int echo;
    const char* shown;
  } cases[] = {{1, "ab "}, {0, "   "}, {'*', "***"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.echo);
    start("<Esc>");
    WindowHandle w = w_open(1, 1, 40, 3);
    FieldHandle f = f_create("Pw ", "___");
    f_append(w, 0, 0, f);
    f_setbuffer(f, "ab");
    f_echo(f, c.echo);
    f_batch(w, kNoField);
    EXPECT_EQ(screen_at(1, 4, 3), c.shown);
    EXPECT_EQ(text_of(f), "ab");
  }
}

// The field is placed at column 2, row 1 of a window at (1, 1), so its prompt starts at screen
// column 3, row 2.
TEST_F(FormFields, DrawingUsesPromptAndDataAttributes) {
  start("<Esc>");
  d_change(25, 0x1E);
  d_change(24, 0x4F);
  WindowHandle w = w_open(1, 1, 40, 3);
  FieldHandle f = f_create("Ab ", "_:_");
  f_append(w, 2, 1, f);
  f_setbuffer(f, "xy");
  f_batch(w, kNoField);
  const pc::Cell* row = pc::text_page(0) + 2 * pc::text_columns() + 3;
  const char expected_text[] = "Ab x:y";
  const uint8_t expected_attr[] = {0x1E, 0x1E, 0x1E, 0x4F, 0x4F, 0x4F};  // literals in the data attribute
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(row[i].ch, static_cast<uint8_t>(expected_text[i])) << i;
    EXPECT_EQ(row[i].attr, expected_attr[i]) << i;
  }
}

// ---- The window's fields -------------------------------------------------------

TEST_F(FormFields, WindowListFreedOnClose) {
  start("r");  // answers the error box of the stale handle
  WindowHandle w = w_open(1, 1, 40, 5);
  FieldHandle a = f_create("A ", "___");
  FieldHandle b = f_create("B ", "___");
  FieldHandle alone = f_create("C ", "___");
  f_append(w, 1, 1, a);
  f_append(w, 1, 2, b);
  // Indexes follow the order of appending and start at 0. An index outside the list gives
  // kNoField, while a field that is on no list has index -1.
  EXPECT_EQ(f_count(w), 2);
  EXPECT_EQ(f_getfield(w, 0), a);
  EXPECT_EQ(f_getfield(w, 1), b);
  EXPECT_EQ(f_getfield(w, 2), kNoField);
  EXPECT_EQ(f_getfield(w, -1), kNoField);
  EXPECT_EQ(field_index(b), 1);
  EXPECT_EQ(field_index(alone), -1);
  // Closing frees a and b, which the window owns since f_append, but not `alone`, which still has
  // to be freed by its creator.
  w_close(w);
  EXPECT_EQ(f_free(alone), 0);  // not appended: still there
  EXPECT_EQ(f_free(a), -1);     // freed with its window
  EXPECT_EQ(w_last_error(), 52);
}

// Later fields move up: b had index 1 and is found at index 0 once a is gone. Code that keeps an
// index across f_free would reach another field.
TEST_F(FormFields, FreeingAnAppendedFieldTakesItOffTheList) {
  WindowHandle w = w_open(1, 1, 40, 5);
  FieldHandle a = f_create("A ", "___");
  FieldHandle b = f_create("B ", "___");
  f_append(w, 1, 1, a);
  f_append(w, 1, 2, b);
  EXPECT_EQ(f_free(a), 0);
  EXPECT_EQ(f_count(w), 1);
  EXPECT_EQ(f_getfield(w, 0), b);
}

// A field's index in its window selects its entry in the global field_bounds, and both limits are
// inclusive. Hence the same "2.5" is inside for a, index 0 with -1.5 to 2.5, and outside for b,
// index 1 with 100 to 200.
TEST_F(FormFields, InBoundsTestsTheBoundsOfTheIndex) {
  WindowHandle w = w_open(1, 1, 40, 5);
  FieldHandle a = f_create("A ", "____");
  FieldHandle b = f_create("B ", "____");
  f_append(w, 1, 1, a);
  f_append(w, 1, 2, b);
  field_bounds.lower[0] = -1.5;
  field_bounds.upper[0] = 2.5;
  field_bounds.lower[1] = 100;
  field_bounds.upper[1] = 200;
  struct Case {
    FieldHandle f;
    const char* data;
    bool inside;
  } cases[] = {
      {a, "2.5", true}, {a, "2.51", false}, {a, "-1.5", true}, {a, "-1.6", false},
      {b, "2.5", false}, {b, "150", true}, {b, "200", true}, {b, "201", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    f_setbuffer(c.f, c.data);
    EXPECT_EQ(in_bounds(c.f), c.inside);
    EXPECT_EQ(range_check(c.f, 13), c.inside ? kValidateAccept : kValidateRefuse);
    // Key 27, Esc, is accepted whatever the data, so a user can leave a field that holds a value
    // out of bounds; key 13, Enter, is not.
    EXPECT_EQ(range_check(c.f, 27), kValidateAccept);
  }
}

TEST_F(FormFields, CreateFieldSetsStartClear) {
  FieldHandle f = create_field("A ", "___");
  // f_startclear returns the previous setting: the first call shows the 1 that create_field set
  // and stores 0, which the second call returns.
  EXPECT_EQ(f_startclear(f, 0), 1);
  EXPECT_EQ(f_startclear(f, 0), 0);
  EXPECT_EQ(f_create("A ", "no placeholder"), kNoField);
  EXPECT_EQ(create_field("A ", "none"), kNoField);
  EXPECT_EQ(w_last_error(), 0);  // a template without '_' is not reported
}

// ---- Error codes ------------------------------------------------------------------

struct ErrorCase {
  const char* name;
  // Stored as a callable so that the failing call happens inside the loop, after the function
  // index is cleared. The type is double because f_getfloat's result must fit beside the integer
  // ones.
  std::function<double()> call;  // the operation's result as a number
  double failure;                // what it returns after "Return"
  int code;
  int function;  // index of the failing operation in the function-name table
};

TEST_F(FormFields, FailuresReportTheirCodeAndReturnTheFailureValue) {
  // Each failing call opens an error box that takes one 'r' from this script, so added cases need
  // enough replies left.
  start("rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr");
  WindowHandle w = w_open(1, 1, 20, 3);
  WindowHandle empty = w_open(1, 10, 20, 3);
  WindowHandle closed = w_open(30, 10, 20, 3);
  w_close(closed);
  FieldHandle f = f_create("P", "_____");  // 6 cells in all
  f_setbuffer(f, "ab");
  FieldHandle stale = f_create("", "_");
  // A handle that was valid once, beside `never`, which was not handed out here; both must give
  // code 52.
  f_free(stale);
  const FieldHandle never = 12345;
  auto n = [](int v) { return static_cast<double>(v); };
  char out[8];
  // The codes group by cause: 52 for a bad field handle, 46 for a flag out of range, 8 for a
  // closed window, 41 for a window without fields, 45 for a field that does not fit, and 62 for a
  // picture of the wrong length.
  const ErrorCase cases[] = {
      {"free never", [&] { return n(f_free(never)); }, -1, 52, 58},
      {"free stale", [&] { return n(f_free(stale)); }, -1, 52, 58},
      {"append", [&] { return n(f_append(w, 0, 0, stale)); }, -1, 52, 47},
      {"process", [&] { return n(f_process(w, 0, 0, stale)); }, -1, 52, 68},
      {"range", [&] { return n(f_range(stale, 1)); }, -1, 52, 70},
      {"protect", [&] { return n(f_protect(stale, 1)); }, -1, 52, 69},
      {"return", [&] { return n(f_return(stale, 1)); }, -1, 52, 103},
      {"startclear", [&] { return n(f_startclear(stale, 1)); }, -1, 52, 161},
      {"validate", [&] { return n(f_validate(stale, range_check, 0)); }, -1, 52, 75},
      {"picture", [&] { return n(f_picture(stale, "_")); }, -1, 52, 160},
      {"setbuffer", [&] { return n(f_setbuffer(stale, "a")); }, -1, 52, 71},
      {"getstring", [&] { return n(f_getstring(stale, out, sizeof out)); }, -1, 52, 158},
      {"setint", [&] { return n(f_setint(stale, 1, 1, 0, 0)); }, -1, 52, 73},
      {"getint", [&] { return n(f_getint(stale)); }, -1, 52, 61},
      {"setlong", [&] { return n(f_setlong(stale, 1, 1, 0, 0)); }, -1, 52, 74},
      {"getlong", [&] { return n(f_getlong(stale)); }, -1, 52, 62},
      {"setfloat", [&] { return f_setfloat(stale, 1.0, 1, 0); }, -1, 52, 72},
      {"getfloat", [&] { return f_getfloat(stale); }, 0.0, 52, 60},
      {"echo", [&] { return n(f_echo(stale, 0)); }, -1, 52, 56},
      {"fillchar", [&] { return n(f_fillchar(stale, '#')); }, -1, 52, 106},
      {"calls", [&] { return n(f_calls(stale, nullptr, nullptr)); }, -1, 52, 51},
      {"protect flag", [&] { return n(f_protect(f, 2)); }, -1, 46, 69},
      {"setint blank-pad", [&] { return n(f_setint(f, 1, 2, 0, 0)); }, -1, 46, 73},
      {"setint sign", [&] { return n(f_setint(f, 1, 1, -1, 0)); }, -1, 46, 73},
      {"setlong sign", [&] { return n(f_setlong(f, 1, 1, 2, 0)); }, -1, 46, 74},
      {"setfloat blank-pad", [&] { return f_setfloat(f, 1.0, 3, 0); }, -1, 46, 72},
      {"append closed", [&] { return n(f_append(closed, 0, 0, f)); }, -1, 8, 47},
      {"batch closed", [&] { return n(f_batch(closed, kNoField)); }, -1, 8, 48},
      {"process closed", [&] { return n(f_process(closed, 0, 0, f)); }, -1, 8, 68},
      {"getfield closed", [&] { return n(f_getfield(closed, 0)); }, n(kNoField), 8, 163},
      {"count closed", [&] { return n(f_count(closed)); }, -1, 8, 53},
      {"batch no fields", [&] { return n(f_batch(empty, kNoField)); }, -1, 41, 48},
      // Width 20: an appended field must end before the last column, 14 + 6 > 19.
      {"append too wide", [&] { return n(f_append(w, 14, 0, f)); }, -1, 45, 47},
      // f_process may use the full width (15 + 6 > 20) but not a row past the buffer.
      {"process too wide", [&] { return n(f_process(w, 15, 0, f)); }, -1, 45, 68},
      {"process row", [&] { return n(f_process(w, 0, 3, f)); }, -1, 45, 68},
      {"picture length", [&] { return n(f_picture(f, "9999")); }, -1, 62, 160},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Start from 0, so that an index left by the previous case cannot pass for this one's;
    // neighbours such as the two setint cases expect the same 73.
    w_set_function(0);
    EXPECT_EQ(c.call(), c.failure);
    EXPECT_EQ(w_last_error(), c.code);
    EXPECT_EQ(w_failing_function(), c.function);
  }
  EXPECT_EQ(text_of(f), "ab");  // unchanged by every failure
  // The refused appends must not have left an entry in the list.
  EXPECT_EQ(f_count(w), 0);
}

// The six cells take columns 13 to 18 and leave column 19 free. One column further right is the
// first position refused.
TEST_F(FormFields, AppendFitsUpToTheLastColumnButOne) {
  WindowHandle w = w_open(1, 1, 20, 3);
  FieldHandle f = f_create("P", "_____");
  EXPECT_EQ(f_append(w, 13, 0, f), 0);  // 13 + 6 = 19 = width - 1
  EXPECT_EQ(w_last_error(), 0);
}

TEST_F(FormFields, WrongPictureLeavesTheFieldWithoutPicture) {
  // The 'r' answers the error box of the refused picture; the rest is typed into the field when
  // f_batch runs.
  start("r1a<Enter>");
  WindowHandle w = w_open(1, 1, 20, 3);
  FieldHandle f = f_create("P", "___");
  f_append(w, 0, 0, f);
  // Four picture characters for three placeholders are refused. Had the letters-only picture been
  // kept, the typed '1' would not get in.
  EXPECT_EQ(f_picture(f, "AAAA"), -1);
  EXPECT_EQ(w_last_error(), 62);
  f_batch(w, kNoField);  // class 1 decides: the digit is taken
  EXPECT_EQ(text_of(f), "1a");
}

}  // namespace
