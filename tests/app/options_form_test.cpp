// The "Default options" form: the per-field checks (error 25 for a point count
// that is no power of two, silent refusals, the lists of screen modes and text
// rows, the scheme bounds), the read-back rules and the colour set-up question.
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/options.h"
#include "core/system_parameters.h"
#include "support/headless_test.h"
#include "ui/window.h"

namespace {

// The form's window interior starts at screen row 5 (0-based); a field on form
// row r is on dump row 5 + r + 1 (dumps count from 1).
int dump_row_of_form_row(int form_row) { return 5 + form_row + 1; }
constexpr int kFormRows[] = {1, 2, 4, 5, 6, 8};  // rows of the numeric fields and the first path

std::string read_file(const char* name) {
  std::ifstream in(name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class OptionsFormTest : public HeadlessTest {};

struct FieldCase {
  int field;            // index of the numeric field
  const char* typed;    // what is typed into it after clearing it
  int width;            // placeholders of its template
  bool accepted;        // the cursor moves on to the next field
  bool power_error;     // error 25 is reported
  int16_t SystemParameters::*setting;
  int16_t stored;       // the setting after Esc ends the form
};

// Defaults before the form: 512 points, printer 0, screen mode -3, text rows -1, scheme -1.
const FieldCase kFieldCases[] = {
    {0, "100", 4, false, true, &SystemParameters::current_nb_points, 512},
    {0, "2048", 4, false, false, &SystemParameters::current_nb_points, 512},
    {0, "4", 4, false, false, &SystemParameters::current_nb_points, 512},
    {0, "4096", 4, false, false, &SystemParameters::current_nb_points, 512},
    {0, "1000", 4, false, true, &SystemParameters::current_nb_points, 512},
    {0, "0", 4, false, true, &SystemParameters::current_nb_points, 512},
    {0, "256", 4, true, false, &SystemParameters::current_nb_points, 256},
    {0, "1024", 4, true, false, &SystemParameters::current_nb_points, 1024},
    {0, "8", 4, true, false, &SystemParameters::current_nb_points, 8},
    {1, "1", 1, true, false, &SystemParameters::printer_type, 1},
    {1, "2", 1, false, false, &SystemParameters::printer_type, 0},
    {2, "16", 3, true, false, &SystemParameters::screen_mode, 16},
    {2, "18", 3, true, false, &SystemParameters::screen_mode, 18},
    {2, "6", 3, true, false, &SystemParameters::screen_mode, 6},
    {2, "12", 3, false, false, &SystemParameters::screen_mode, -3},
    {3, "30", 3, true, false, &SystemParameters::text_rows, 30},
    {3, "60", 3, true, false, &SystemParameters::text_rows, 60},
    {3, "40", 3, false, false, &SystemParameters::text_rows, -1},
    {4, "16", 2, true, false, &SystemParameters::window_scheme, 16},
    {4, "-1", 2, true, false, &SystemParameters::window_scheme, -1},
    {4, "17", 2, false, false, &SystemParameters::window_scheme, -1},
    {4, "-2", 2, false, false, &SystemParameters::window_scheme, -1},
};

TEST_F(OptionsFormTest, EachFieldAcceptsOnlyItsValues) {
  for (const FieldCase& c : kFieldCases) {
    SCOPED_TRACE(std::string("field ") + std::to_string(c.field) + " typed " + c.typed);
    std::remove("zqerror.log");
    std::string keys;
    for (int i = 0; i < c.field; ++i) keys += "<Enter>";
    keys += std::string("<C-Home>") + c.typed;
    if (static_cast<int>(std::string(c.typed).size()) < c.width) keys += "<Enter>";
    if (c.power_error) keys += "A";
    keys += "<dump><Esc>";
    start(keys);
    options_form();

    ASSERT_EQ(dumps.size(), 1u);
    const int expected_row = dump_row_of_form_row(kFormRows[c.field + (c.accepted ? 1 : 0)]);
    EXPECT_EQ(dump_cursor(0).first, expected_row);
    const std::string log = read_file("zqerror.log");
    EXPECT_EQ(log.find("ERROR  #025") != std::string::npos, c.power_error);
    if (c.power_error) {
      EXPECT_NE(log.find("Invalid value ! Must be a power of 2 !"), std::string::npos);
    }
    // A refused value left in the field by Esc is not stored.
    EXPECT_EQ(int{params.*c.setting}, c.stored);
  }
}

TEST_F(OptionsFormTest, BestAvailableIsShownAsZeroAndStoredAsItsCode) {
  struct Case {
    int16_t screen_mode, text_rows;  // before the form
    const char* screen_typed;         // null: the field is left as shown
    const char* rows_typed;
    const char* screen_shown;
    const char* rows_shown;
    int16_t screen_after, rows_after;
  };
  const Case cases[] = {
      {-3, -1, nullptr, nullptr, "0", "0", -3, -1},
      {16, 60, nullptr, nullptr, "16", "60", 16, 60},
      {18, 25, "0", "0", "18", "25", -3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen_shown);
    std::string keys = "<dump><Enter><Enter>";
    keys += c.screen_typed ? std::string("<C-Home>") + c.screen_typed + "<Enter>" : "<Enter>";
    keys += c.rows_typed ? std::string("<C-Home>") + c.rows_typed + "<Enter>" : "<Enter>";
    keys += "<Esc>";
    start(keys);
    params.screen_mode = c.screen_mode;
    params.text_rows = c.text_rows;
    options_form();
    ASSERT_FALSE(dumps.empty());
    const std::string screen_line = dump_row(0, dump_row_of_form_row(4) - 1);
    const std::string rows_line = dump_row(0, dump_row_of_form_row(5) - 1);
    EXPECT_NE(screen_line.find(std::string("Screen mode  [0, 6, 16, 18] ") + c.screen_shown),
              std::string::npos)
        << screen_line;
    EXPECT_NE(rows_line.find(std::string("Nb of textrows [0,25,30,60] ") + c.rows_shown), std::string::npos)
        << rows_line;
    EXPECT_EQ(int{params.screen_mode}, c.screen_after);
    EXPECT_EQ(int{params.text_rows}, c.rows_after);
  }
}

TEST_F(OptionsFormTest, FewerPointsThanThePlotRangeResetIt) {
  struct Case {
    int16_t first_before, last_before;
    const char* typed;
    int16_t first_after, last_after;
  };
  const Case cases[] = {
      {100, 1023, "256", 0, 255},  // the range lies beyond the new count
      {5, 256, "256", 0, 255},     // index 256 is one past the last point
      {10, 100, "256", 10, 100},   // the range still fits
      {5, 255, "256", 5, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last_before);
    start(std::string(c.typed) + "<Enter><Esc>");
    params.first_point = c.first_before;
    params.last_point = c.last_before;
    options_form();
    EXPECT_EQ(int{params.current_nb_points}, 256);
    EXPECT_EQ(int{params.first_point}, c.first_after);
    EXPECT_EQ(int{params.last_point}, c.last_after);
  }
}

TEST_F(OptionsFormTest, ANonZeroSchemeRecoloursAtOnceZeroIsOnlyStored) {
  // Scheme 5's bytes: 05 70 5F 7D 75 50 70 DB; byte 0 goes to default 45,
  // byte 2 to 16, byte 4 to 24, byte 5 to 12.
  struct Case {
    const char* typed;
    int16_t stored;
    bool recoloured;
  };
  const Case cases[] = {{"5<Enter>", 5, true}, {"0<Enter>", 0, false}, {"-1", -1, false}};
  const int ids[] = {45, 16, 24, 12};
  const int scheme5[] = {0x05, 0x5F, 0x75, 0x50};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    start(std::string("<Enter><Enter><Enter><Enter><C-Home>") + c.typed + "<Esc>");
    params.window_scheme = 3;
    int before[4];
    for (int i = 0; i < 4; ++i) before[i] = d_read(ids[i]);
    options_form();
    EXPECT_EQ(int{params.window_scheme}, c.stored);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d_read(ids[i]), c.recoloured ? scheme5[i] : before[i]) << ids[i];
  }
}

int colour_setups = 0;
void count_colour_setup() { ++colour_setups; }

TEST_F(OptionsFormTest, PathsAreCopiedBackAndYesOpensTheColourSetup) {
  struct Case {
    const char* answer;  // typed into the last field; null: Esc on the data path
    int setups;
  };
  const Case cases[] = {{"y", 1}, {"Y", 1}, {"n", 0}, {nullptr, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer ? c.answer : "Esc");
    std::string keys = "<Enter><Enter><Enter><Enter><Enter>data/";
    if (c.answer) keys += std::string("<Enter><Enter>mac/<Enter><Enter>") + c.answer;
    else keys += "<Esc>";
    start(keys);
    std::strcpy(params.help_path, "help/");
    std::strcpy(params.macro_path, "old/");
    std::strcpy(params.user_task_path, "tasks/");
    colour_setups = 0;
    graphic_colour_setup = count_colour_setup;
    options_form();
    graphic_colour_setup = nullptr;
    EXPECT_STREQ(params.data_path, "data/");
    EXPECT_STREQ(params.help_path, "help/");
    EXPECT_STREQ(params.macro_path, c.answer ? "mac/" : "old/");
    EXPECT_STREQ(params.user_task_path, "tasks/");
    EXPECT_EQ(colour_setups, c.setups);
  }
}

}  // namespace
