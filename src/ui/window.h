// The window library: bordered, overlapping text windows with titles and bottom
// messages, printing into windows, the defaults table and colour schemes, and the
// library's own error box ("Error xx detected / In function: ..."). Coordinates
// are 0-based; a window's columns and rows are relative to its interior.
#pragma once

#include <cstdint>

// Identifies an open window; 0 is the null handle. Handles are never reused, so
// a stale one is recognised (error 8) instead of being followed.
using WindowHandle = int32_t;
constexpr WindowHandle kNoWindow = 0;

WindowHandle w_open(int column, int row, int width, int height);
int w_close(WindowHandle w);
int w_closeall();
int w_umessage(WindowHandle w, const char* text);  // top border (title); null removes
int w_lmessage(WindowHandle w, const char* text);  // bottom border
int w_putsat(WindowHandle w, int column, int row, const char* text);
int w_poscurs(WindowHandle w, int column, int row);
int w_print(WindowHandle w, const char* text);
int w_printf(WindowHandle w, const char* format, ...) __attribute__((format(printf, 2, 3)));
int w_printl(WindowHandle w, const char* text);
int w_info(WindowHandle w, int item);
int w_on(WindowHandle w);

int d_change(int identifier, int value);  // returns the previous value
int d_read(int identifier);
int d_setscheme(int scheme);
// True once a scheme of 8 to 15 switched the blink attribute off, so that
// attribute bit 7 means a bright background.
bool w_bright_backgrounds();

// Resets the library (no windows, initial defaults, no error recorded); the
// screen is left as it is and the close hook stays installed. Tests.
void w_reset();

// ---- Services for the form library and the keyboard module ----------------

bool w_is_open(WindowHandle w);
WindowHandle w_current();  // the window on top, or kNoWindow
// Writes `count` cells of text at (column, row) of the window's buffer in `attr`,
// clipped to the buffer; no error. The screen is brought up to date by w_refresh.
void w_write_cells(WindowHandle w, int column, int row, const char* text, int count, uint8_t attr);
// Puts the hardware cursor on a cell of the window, with the window's cursor
// shape, or the insert-mode block when `tall` is set.
void w_place_cursor(WindowHandle w, int column, int row, bool tall);
// Composes the windows and copies what changed to the display.
void w_refresh();
// Called with a window's handle just before the window is freed (its fields go too).
using WindowCloseHook = void (*)(WindowHandle w);
void w_set_close_hook(WindowCloseHook hook);

// Stores the identifier of the operation now running (its index in the
// function-name table); the error box names it.
void w_set_function(int identifier);
// Reports a library error through the error box. Returns when the user chose
// "Return" (the caller then returns its failure value); ends the program with
// status 255 on "Terminate".
void w_error(int code);
int w_last_error();       // code of the last error reported, 0 if none
int w_failing_function();
const char* w_error_text(int code);      // "Unrecognized Error" outside 0..66
const char* w_function_name(int identifier);  // "Unknown Function" outside 0..172

// Function identifiers of the operations built here (their index in the table).
enum WindowFunction : int {
  kFnWClose = 7, kFnWCloseAll = 8, kFnWInfo = 19, kFnWLmessage = 26, kFnWOpen = 28,
  kFnWOn = 30, kFnWPoscurs = 32, kFnWPrint = 33, kFnWPrintf = 35, kFnWPrintl = 36,
  kFnWPutsat = 38, kFnWUmessage = 44,
  kFnFAppend = 47, kFnFBatch = 48, kFnFCount = 53, kFnFCreate = 54, kFnFEcho = 56,
  kFnFFree = 58, kFnFGetfloat = 60, kFnFGetint = 61, kFnFGetlong = 62,
  kFnFProcess = 68, kFnFProtect = 69, kFnFRange = 70, kFnFSetbuffer = 71,
  kFnFSetfloat = 72, kFnFSetint = 73, kFnFSetlong = 74, kFnFValidate = 75,
  kFnKUngetkey = 96, kFnDChange = 102, kFnFReturn = 103, kFnFFillchar = 106, kFnFCalls = 51, kFnFClear = 105,
  kFnDRead = 143, kFnKActivate = 148, kFnKDeactivate = 149, kFnKAddkey = 150,
  kFnFGetstring = 158, kFnFPicture = 160, kFnFStartclear = 161, kFnFGetfield = 163,
};
