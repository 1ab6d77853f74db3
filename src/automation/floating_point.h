// The floating-point safe point: arithmetic runs with every exception masked,
// and the flags are tested where it is safe to show an error box.
#pragma once

// Tests the division-by-zero, invalid and overflow flags; when one is raised,
// clears them and reports error 4 once.
void check_floating_point();
