// The largest sixel image a terminal shows, as its graphics attributes report
// it: the question (XTSMGRAPHICS, read the sixel geometry) goes out with the
// start-up query, and the reply "ESC [ ? 2 ; 0 ; width ; height S" is read here.
#pragma once

#include <string>

namespace pc::terminal {

// The question: read the sixel graphics geometry.
constexpr const char* kAskSixelGeometry = "\x1B[?2;1;0S";

// The width and height of a successful geometry reply; false for anything else
// (an error status, another item, a reply cut short).
bool sixel_geometry_of(const std::string& reply, int* width, int* height);

}  // namespace pc::terminal
