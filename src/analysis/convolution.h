// Convolution, deconvolution and cross-correlation of memory 0 with memory 1,
// and the autocorrelation of the active memory: circular, through the
// transform for time-domain memories, point by point on spectra.
#pragma once

// "CONVOL [0] WITH [1]", "DECONV : [0] BY [1]", "CROSSCOR [0] BY [1]": the
// result goes into the active memory; the other memory gets its signal back.
void convolution();
void deconvolution();
void cross_correlation();
// Asks "Normalize result ? [ Y,N ]" (remembering the answer), then replaces the
// active memory by its autocorrelation; "AUTOCORRELATION".
void autocorrelation();

// The remembered normalisation answer ('N' at start, then the last letter typed).
char normalisation_answer();
// Back to 'N', as at program start. Tests.
void reset_normalisation_answer();
