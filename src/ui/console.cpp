// Console text helpers: text written straight into page 0 of text video memory
// at 1-based rows and columns (80 cells per row, running on into the next row),
// the BIOS cursor, clearing, console printing, tick waits and tones.
#include "ui/console.h"

#include <cstdarg>
#include <cstdio>

#include "pc/pc.h"

namespace {

constexpr uint8_t kConsoleAttr = 7;
constexpr int kRowStride = 80;  // cells per row of video memory as the helpers address it
constexpr int kConsoleBufferSize = 1024;

bool graphics_mode(int mode) { return mode == 6 || mode == 16 || mode == 18; }

}  // namespace

void put_text_at(const char* text, int row, int column) {
  if (text == nullptr || !pc::display_ready() || graphics_mode(pc::video_mode())) return;
  pc::Cell* page = pc::text_page(0);
  if (page == nullptr) return;
  // Cells before the page or past its end are never written.
  const long long cells = static_cast<long long>(pc::text_columns()) * pc::text_rows();
  long long index = static_cast<long long>(kRowStride) * (static_cast<long long>(row) - 1) + column - 1;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p, ++index) {
    if (index >= cells) break;
    if (index >= 0) page[index] = pc::Cell{*p, kConsoleAttr};
  }
}

void set_cursor(int row, int column) {
  if (!pc::display_ready()) return;
  if (column > pc::text_columns()) return;
  // Positions off the screen are not passed on either.
  if (row < 1 || column < 1 || row > pc::text_rows()) return;
  pc::set_cursor(pc::active_page(), row - 1, column - 1);
}

void clear_screen() {
  if (!pc::display_ready()) return;
  pc::scroll_up(0, 0, pc::kTextRows - 1, pc::text_columns() - 1, 0, kConsoleAttr);  // rows 1 to 25
  pc::set_cursor(pc::active_page(), 0, 0);
}

void con_print(const char* text) {
  if (text != nullptr) pc::console_write(text);
}

void con_printf(const char* format, ...) {
  if (format == nullptr) return;
  char text[kConsoleBufferSize];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return;
  pc::console_write(text);
}

namespace {

uint32_t ticks_between(uint32_t from, uint32_t to) {
  return to >= from ? to - from : to + pc::kTicksPerDay - from;
}

// Waits until `count` ticks have passed since the counter read `start`. Elapsed
// ticks are summed step by step, so the midnight wrap of the counter is harmless.
void wait_since(uint32_t start, int32_t count) {
  if (count <= 0) return;
  uint32_t last = pc::ticks();
  int64_t elapsed = ticks_between(start, last);
  while (elapsed < count) {
    pc::sleep_ticks(static_cast<uint32_t>(count - elapsed));
    const uint32_t now = pc::ticks();
    elapsed += ticks_between(last, now);
    last = now;
  }
}

}  // namespace

void wait_ticks(int32_t count) {
  if (count <= 0) return;
  pc::present();
  wait_since(pc::ticks(), count);
}

void tone(int frequency, int32_t duration) {
  const uint32_t start = pc::ticks();
  // A frequency of 0 would divide by zero when the timer divisor is formed: silence.
  if (frequency > 0) pc::tone(frequency, duration);
  // The backend may already have let the duration pass; wait for the rest only.
  wait_since(start, duration);
}
