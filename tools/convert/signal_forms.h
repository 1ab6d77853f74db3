// The forms corvane-convert reads and writes: a signal memory's content (domain,
// description, points) to and from both .ffd forms (through the workbench's own
// signal-file code), CSV, WAV (libsndfile) and NumPy .npy. Every reader refuses
// what cannot become a memory, and every writer writes all or nothing.
#pragma once

#include <string>
#include <vector>

struct Signal {
  char domain = 'T';        // 'T' time, 'F' frequency, '-' empty
  std::string description;  // code page 437, at most 19 characters
  std::vector<double> re, im;
};

enum class FileForm { ffd, csv, wav, npy, unknown };

// The form a file name's extension names (without regard to case).
FileForm form_of_path(const std::string& path);

// Each reader fills `signal` and returns true, or returns false with `error`
// saying why (the file cannot be read, is not of its form, holds more than
// 1024 points or more than two channels).
bool read_ffd(const std::string& path, Signal* signal, std::string* error);
bool read_csv(const std::string& path, Signal* signal, std::string* error);
bool read_wav(const std::string& path, Signal* signal, std::string* error);
bool read_npy(const std::string& path, Signal* signal, std::string* error);

// The text of a CSV file: a '#' header with the count, domain and description,
// then one line "index,real,imaginary" per point, 17 significant digits.
std::string csv_text(const Signal& signal);
// The bytes of a .npy file: a one-dimensional complex128 array.
std::string npy_bytes(const Signal& signal);
// Parses CSV text and .npy bytes; `name` is the file's name for the messages.
bool parse_csv(const std::string& text, const std::string& name, Signal* signal, std::string* error);
bool parse_npy(const std::string& bytes, const std::string& name, Signal* signal, std::string* error);

struct WavOptions {
  bool stereo = false;   // two channels, real and imaginary; else mono, the real part
  bool float32 = false;  // 32-bit float samples; else 64-bit
  int rate = 1024;       // samples a second
};

// Each writer writes through a temporary file renamed over `path` only when all
// went well; false with `error` otherwise, and then nothing is left behind.
bool write_ffd(const std::string& path, const Signal& signal, bool ascii, std::string* error);
bool write_csv(const std::string& path, const Signal& signal, std::string* error);
bool write_wav(const std::string& path, const Signal& signal, const WavOptions& options, std::string* error);
bool write_npy(const std::string& path, const Signal& signal, std::string* error);

// Reads a whole file ("cannot open PATH" or "cannot read PATH: reason" in
// `error` when it fails: a directory is no file to read), or writes bytes as
// the workbench saves its files (a failed write leaves the old file whole).
bool read_whole_file(const std::string& path, std::string* bytes, std::string* error = nullptr);
bool write_whole_file(const std::string& path, const std::string& bytes);

// Description text between code page 437 (the memory) and UTF-8 (CSV headers).
std::string description_to_utf8(const std::string& cp437);
std::string description_from_utf8(const std::string& utf8);
