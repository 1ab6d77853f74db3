// The listing routine shared by the signal-file and user-task listings, and the
// signal-file directory window. Entries are laid out row by row in the window
// (five names of up to twelve characters a row) and shown page by page.
#include "files/directory.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/system_parameters.h"
#include "files/file_names.h"
#include "ui/keyboard.h"

namespace {

constexpr int kWidthItem = 2, kHeightItem = 3;  // w_info items: interior size
constexpr int kEntryWidth = 12;                 // a DOS name, padded
constexpr int kEntryGap = 2;
constexpr int kLastEntryStart = 64;  // a row ends after an entry that leaves the cursor beyond it
constexpr const char* kNextPagePrompt = " Strike any key to continue , or / to abort .... ";

struct Placed {
  int row, column;
  std::string text;  // one row's part of a name (a name wider than the window takes several)
};

// Lays the names out from row 0: each entry takes its name padded to twelve
// characters and two blanks, a row ends once the cursor is beyond column 64, a
// name that does not fit in the rest of its row begins the next one, and a name
// wider than the window goes on over as many whole rows as it needs. The rows
// of one page are `height`; an entry never straddles two pages.
std::vector<std::vector<Placed>> lay_out(const std::vector<std::string>& names, int width, int height) {
  std::vector<std::vector<Placed>> pages(1);
  int row = 0, column = 0;
  for (const std::string& name : names) {
    const int length = static_cast<int>(name.size());
    const int rows = length > width ? (length + width - 1) / width : 1;
    if (column > 0 && (column + length > width || rows > 1)) {
      ++row;
      column = 0;
    }
    if (row + rows > height && row > 0) {
      pages.emplace_back();
      row = column = 0;
    }
    for (int part = 0; part < rows; ++part)
      pages.back().push_back({row + part, column, name.substr(static_cast<size_t>(part) * width, width)});
    if (rows > 1) {
      row += rows;
      column = 0;
      continue;
    }
    column += std::max(length, kEntryWidth) + kEntryGap;
    if (column > kLastEntryStart) {
      ++row;
      column = 0;
    }
  }
  return pages;
}

void clear_interior(WindowHandle w, int width, int height) {
  const std::string blanks(static_cast<size_t>(width), ' ');
  for (int r = 0; r < height; ++r) w_putsat(w, 0, r, blanks.c_str());
  w_poscurs(w, 0, 0);
}

}  // namespace

void list_files(WindowHandle w, const std::string& pattern_path) {
  auto names = find_matching_files(pattern_path);
  if (names.empty()) {
    w_print(w, "None");
    return;
  }
  const int width = w_info(w, kWidthItem), height = w_info(w, kHeightItem);
  if (width <= 0 || height <= 0) return;
  const auto pages = lay_out(names, width, height);
  for (size_t page = 0; page < pages.size(); ++page) {
    if (page > 0) {
      // Another page follows: the user reads this one first, or stops with '/'.
      w_lmessage(w, kNextPagePrompt);
      if (k_getkey() == '/') return;
      clear_interior(w, width, height);
    }
    for (const Placed& p : pages[page]) w_putsat(w, p.column, p.row, p.text.c_str());
  }
}

void list_signal_files() {
  WindowHandle w = w_open(1, 1, 78, 23);
  if (w == kNoWindow) return;
  w_umessage(w, " Available signal files ");
  list_files(w, signal_file_path("*"));
  w_lmessage(w, " Strike any key to continue .... ");
  k_getkey();
  w_close(w);
}
