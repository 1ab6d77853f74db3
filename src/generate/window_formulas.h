// The weighting windows shared by the signal generator, the window generator
// and the acquisition: 1 Hanning, 2 Hamming, 3 Bartlett, 4 Blackman, over a
// record of n points with u = (i / n - 0.5) x 2 running from -1 to 1 - 2/n.
#pragma once

enum WindowType : int { kNoWindowType = 0, kHanning = 1, kHamming = 2, kBartlett = 3, kBlackman = 4 };

// True for the four window types 1..4.
bool is_window_type(int type);

// The value of window `type` at point i of n; 1 for any other type (no weighting).
double window_value(int type, int i, int n);
