// Console text helpers: text put straight into text video memory at 1-based
// rows and columns, the cursor, clearing, console printing as DOS standard
// output does it, tick waits and tones.
#pragma once

#include <cstdint>

// Writes text at (row, column), 1-based, on page 0 with attribute 7, without
// moving the cursor; no clipping at the line end: text runs on into the next
// row, and stops at the end of the page. Nothing happens in the graphics modes
// 6, 16 and 18.
void put_text_at(const char* text, int row, int column);
// Moves the cursor of the active page; ignored when column > text columns.
void set_cursor(int row, int column);
// Blanks rows 1 to 25 in attribute 7 and puts the cursor at 1, 1.
void clear_screen();
// Prints at the cursor as console output does (bounded; longer output is cut).
void con_print(const char* text);
void con_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Waits until `count` clock ticks have passed; safe across midnight.
void wait_ticks(int32_t count);
// Sounds the speaker at `frequency` Hz for `duration` ticks.
void tone(int frequency, int32_t duration);
