// The virtual PC: the only interface through which the workbench reaches the host.
// It holds the PC's text video pages (cells of a code page 437 character and an
// attribute byte), the video mode, cursor and active page, and it forwards keys,
// the tick clock, the date and the speaker to the backend chosen at start.
// Rows and columns here are 0-based, as the BIOS counts them.
#pragma once

#include <cstdint>

namespace pc {

constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;
constexpr int kTextPages = 8;             // mode 3 offers eight pages of 80 x 25
constexpr double kTicksPerSecond = 18.2065;
constexpr uint32_t kTicksPerDay = 0x1800B0;  // the BIOS counter wraps at midnight

struct Cell {
  uint8_t ch;    // code page 437 character
  uint8_t attr;  // background in the high nibble, foreground in the low nibble
};

// A run of text on a graphics screen that belongs to a point of the raster (a
// tick's label): a display that enlarges the screen keeps the run by its point.
// Row and column 0-based, in the text layer; x, y in pixels.
enum class AnchorKind : uint8_t {
  kLeftOf,  // the run ends left of the point (a label beside its tick)
  kBelow,   // the run is centred below the point (a label under its tick)
};
struct TextAnchor {
  int row, column, length;
  int x, y;
  AnchorKind kind;
};

// ---- Start and end -------------------------------------------------------

// Chooses the backend from CORVANE_DISPLAY ("terminal", "window" or "headless").
// Any other value ends the program with status 1 and a line naming these
// three; an empty value is as if it were not set.
// By default: the terminal when standard input and output are terminals; else
// the window when CORVANE_KEYS is unset and a display opens; else headless.
// Nothing is drawn until set_video_mode is called.
void start();

// Starts the window backend (tests and benchmarks); false when no display opens.
bool start_window();

// Starts the headless backend with a key script given as text (tests use this
// to run the program's code in-process). Dumps go to the given callback, or to
// standard output when it is null.
using DumpSink = void (*)(const char* text, void* context);
void start_headless(const char* key_script, DumpSink sink = nullptr, void* context = nullptr);

// Resets the virtual hardware (pages, mode, cursor) to its power-on state.
void reset();

bool is_headless();

// Ends the program: a headless run writes its last screen dump, a terminal run
// gives the terminal back in its original state. Every exit of the program goes
// through here.
[[noreturn]] void exit_program(int status);
// The same, then `note` on standard error once the display is given back (the
// terminal restored), so that it stays readable after the run.
[[noreturn]] void exit_program(int status, const char* note);

// ---- Video (the BIOS video service and text video memory) ------------------

// Sets a video mode (3 = 80 x 25 colour text, 7 = monochrome text; 6, 16, 18 are
// graphics modes). Setting a text mode clears every page to blanks in attribute 7,
// makes page 0 active, puts the cursor at 0,0 on every page and its shape at 6-7.
void set_video_mode(int mode);
int video_mode();          // the BIOS data byte 0040:0049
bool display_ready();      // false until the first set_video_mode
int text_columns();        // columns of the current mode
int text_rows();           // rows of the current mode
int page_count();          // text pages of the current mode
int active_page();
void set_active_page(int page);

// The cells of one text page, text_columns() x text_rows(), row by row.
Cell* text_page(int page);

void get_cursor(int page, int* row, int* column);
void set_cursor(int page, int row, int column);
void get_cursor_shape(int* start_line, int* end_line);
void set_cursor_shape(int start_line, int end_line);

// BIOS function 1003h: attribute bit 7 blinks the character (on, the power-on
// state) or gives a bright background (off). Kept across mode changes.
void set_blink(bool on);
bool blink();

// BIOS function 06h on the active page: scrolls the rectangle up by `lines`
// (0 blanks it), filling with blanks in `attr`.
void scroll_up(int top, int left, int bottom, int right, int lines, uint8_t attr);

// Writes text at the active page's cursor as DOS standard output does: '\n' is a
// carriage return and a line feed, '\r' returns to column 0, '\b' steps back,
// '\a' beeps, the last row scrolls up. Before the first set_video_mode the text
// goes to the host's standard output instead.
void console_write(const char* text);

// The print-screen: writes the visible screen as a PNG picture (graphics at the
// raster's size with its texts in the bitmap font, text modes in 8 x 16 cells).
// False when the file cannot be written.
bool save_screen_picture(const char* path);

// Text rows the display can show at most (a terminal's height); 0: no limit.
int display_text_rows();

// Brings the display up to date with the visible page and the cursor. Called by
// the keyboard wait and the tick waits; cheap when nothing changed.
void present();

// ---- Keyboard (DOS direct console input) -----------------------------------

// Returns true and the next PC key code when one has been typed. Ordinary keys
// are their character (1..255); extended keys their scan code times 256.
bool poll_key(uint16_t* key);
// The same without the key tap below: for keys a wait on the line consumes or
// drops, which the macro recorder must not replay. tap_key passes a key read so
// to the tap after all (one the program keeps for later).
bool poll_key_untapped(uint16_t* key);
void tap_key(uint16_t key);

// Called when the keyboard module found no key. `more_may_come` is true while an
// idle source (the macro player) is feeding keys. The terminal waits a short
// while for input; the headless backend lets one tick pass, or, when its script
// is exhausted and nothing else may feed keys, dumps the screen and ends the
// program with exit status 3.
void wait_for_input(bool more_may_come);

// Discards keys typed ahead (the terminal's pending input). A key script is never
// typed ahead: its next key exists only once the program asks for it.
void discard_typeahead();

// Every key the backend delivers passes this tap first (the macro recorder).
using KeyTap = void (*)(uint16_t key);
void set_key_tap(KeyTap tap);

// What closing the window means where the program is now: the keys it types
// (a list ended by 0; the exit command of the menu in use), or null, when the
// close only beeps. The caller keeps the list alive while it is set.
void set_close_keys(const uint16_t* keys);
const uint16_t* close_keys();

// ---- Mouse (the driver of interrupt 0x33) -----------------------------------
// Positions are pixels of the graphics screen (in a text mode, 8 per cell across
// and down). The terminal reports the mouse (xterm's SGR reports), a key script
// through <mouse X Y BUTTONS>.

// True when the display has a mouse (before any reset).
bool mouse_present();
// Resets the driver: 2 (the buttons) when there is a mouse, else -1. The pointer
// is hidden (visibility counter -1), the limits are the whole screen, and the
// display starts to report the mouse.
int mouse_reset();
void mouse_show();   // the counter rises by 1 while below 0; at 0 the pointer shows
void mouse_hide();
// The position and the buttons down (bit 0 left, bit 1 right, bit 2 middle);
// a button pressed and let go since the last read counts as down once.
void mouse_read(int* x, int* y, int* buttons);
void mouse_set_position(int x, int y);
// Limits, each pair sent only when both values are not negative.
void mouse_set_limits(int x_min, int x_max, int y_min, int y_max);

// ---- Clock, date, speaker ---------------------------------------------------

// The BIOS time-of-day tick count: ticks since midnight, 18.2 per second.
uint32_t ticks();
// Lets `count` ticks pass (the headless clock advances without waiting).
void sleep_ticks(uint32_t count);

struct DateTime {
  int year, month, day;       // month 1..12
  int hour, minute, second;
};
DateTime now();

// Sounds the speaker; the terminal rings the bell, headless records it.
void tone(int frequency_hz, int duration_ticks);
void beep();
int beep_count();  // beeps and tones so far (tests)

// ---- Child programs (the DOS command processor and program execution) --------

// Runs a command line through the command processor (/bin/sh -c) and waits for
// it, the terminal handed over meanwhile. Returns its exit status, or -1 with
// errno set when the command processor could not be started.
// As on the PC, what the command wrote stays on the screen after it: on a
// terminal, text written with console_write goes on below it there, and the PC
// screen is shown again only with the next key typed or end_command_output.
int run_shell(const char* command);
// Shows the PC screen again after a command's output (run_shell); nothing
// when it is shown already.
void end_command_output();
// Runs a program (argv[0] first, null-terminated) and waits for it; as
// run_shell, except that the PC screen comes back as soon as it ends. Both run
// the child in a process group of its own (the terminal's foreground group
// while it runs); when it ends, what it started and left running is ended too.
int run_program(const char* path, const char* const* argv);

// Between hold_termination and release_termination (they nest), SIGTERM and
// SIGHUP do not end the program at once: the signal is noted, a child program
// running is asked to end with everything it started, its process group
// (SIGTERM, then SIGKILL after two seconds), and none is started; the outermost release_termination then ends the program by the
// signal noted, as it would have ended without the hold (terminal restored).
// A caller holds termination while it owns what must not be left behind, and
// cleans up before it releases. run_shell and run_program hold it themselves
// while the child runs; they return -1 with errno EINTR for a child not started.
void hold_termination();
bool termination_pending();
void release_termination();

}  // namespace pc
