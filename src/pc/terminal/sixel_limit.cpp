// Reading the terminal's reply on its sixel geometry.
#include "pc/terminal/sixel_limit.h"

#include <cstdio>

namespace pc::terminal {

bool sixel_geometry_of(const std::string& reply, int* width, int* height) {
  int item = 0, status = 0, w = 0, h = 0, used = 0;
  if (std::sscanf(reply.c_str(), "\x1B[?%d;%d;%d;%dS%n", &item, &status, &w, &h, &used) != 4 || used == 0) return false;
  if (size_t(used) != reply.size() || item != 2 || status != 0 || w <= 0 || h <= 0) return false;
  *width = w;
  *height = h;
  return true;
}

}  // namespace pc::terminal
