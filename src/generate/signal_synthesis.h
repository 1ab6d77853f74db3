// The computation of a generated signal over an array: the seven signal types
// sampled with optional jitter, weighted by a window, quantised as by a
// converter, gated to part of the record and freed of its mean.
#pragma once

#include "core/system_parameters.h"

enum SignalType : int {
  kNoSignal = 0, kDualSine = 1, kSquareWave = 2, kCardinalSine = 3, kIntegralSine = 4,
  kCalibrationPattern = 5, kDecayingExponential = 6, kSawtooth = 7,
};

// The description a generation writes into the memory; "" for type 0 or unknown.
const char* signal_description(int type);

// Writes the signal the settings describe into re[0..n-1] (point i at time i/n):
// the type's samples, the window, the quantisation, the gate, the DC removal.
// Jitter draws one normal deviate per point from the random source, for every
// type but the calibration pattern (type 0 too, though it stays all zero).
void synthesize_signal(const SystemParameters& p, int n, double* re);

// Quantises re[0..n-1] to 2^bits + 2 levels between its minimum and maximum
// (the maximum maps to the top level); a flat record is left as it is.
void quantise(double* re, int n, double bits);

// Integer part of a fraction of the record x n, held within +-2^20 so that no
// stored value can overflow the conversion (a NaN counts as 0).
int record_position(double value);
