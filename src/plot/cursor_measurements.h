// The cursor screen of the memory plots (the extension routine run by the graphic
// menu's key E): two cursor lines, positions, differences, peak, area, mean and
// RMS between them, appended to "zqdigit.prn" with S.
#pragma once

void cursor_screen();
