// Hand-written signal files of the same three-point memory in both forms, and
// the memory they hold, shared by the file tests.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

template <size_t N>
std::string bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

// Three points: re 1.0, -2.5, 0.125; im 0.0, 0.5, -1.0; description "Ramp".
inline const std::string kBinaryRamp = bytes(
    "TBRamp\n\x03\x00"
    "\x00\x00\x00\x00\x00\x00\xF0\x3F"  // 1.0
    "\x00\x00\x00\x00\x00\x00\x04\xC0"  // -2.5
    "\x00\x00\x00\x00\x00\x00\xC0\x3F"  // 0.125
    "\x00\x00\x00\x00\x00\x00\x00\x00"  // 0.0
    "\x00\x00\x00\x00\x00\x00\xE0\x3F"  // 0.5
    "\x00\x00\x00\x00\x00\x00\xF0\xBF");  // -1.0
inline const std::string kAsciiRamp =
    "FA\n3\nRamp\n+1.000000e+00,+0.000000e+00\n-2.500000e+00,+5.000000e-01\n"
    "+1.250000e-01,-1.000000e+00\n";
inline const std::string kDosAsciiRamp =
    "FA\r\n3\r\nRamp\r\n+1.000000e+00,+0.000000e+00\r\n-2.500000e+00,+5.000000e-01\r\n"
    "+1.250000e-01,-1.000000e+00\r\n";
inline const std::vector<double> kRampRe = {1.0, -2.5, 0.125};
inline const std::vector<double> kRampIm = {0.0, 0.5, -1.0};
