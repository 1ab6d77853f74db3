// The transform runs its butterflies four lanes wide where the processor has
// AVX2 and two wide otherwise; both give the same bits. Tests switch between
// the two to check it.
#pragma once

// Allows (the default) or forbids the four-lane path; returns the previous setting.
bool fft_allow_four_lanes(bool allowed);
