// The largest sixel image a terminal shows, as its graphics attributes report
// it: the questions (XTSMGRAPHICS: read the sixel geometry, then its maximum)
// go out with the start-up query, and a reply "ESC [ ? 2 ; 0 ; width ; height S"
// is read here. The last reply read counts: xterm answers the first with its
// window's size at the time, the second with the size above which it refuses
// a sixel, which still holds once the window is enlarged.
#pragma once

#include <string>

namespace pc::terminal {

// The questions: read the sixel graphics geometry, and its maximum.
constexpr const char* kAskSixelGeometry = "\x1B[?2;1;0S\x1B[?2;4;0S";

// The width and height of a successful geometry reply; false for anything else
// (an error status, another item, a reply cut short).
bool sixel_geometry_of(const std::string& reply, int* width, int* height);

}  // namespace pc::terminal
