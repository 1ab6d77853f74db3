// The instrument the user chose, and how it is kept: "zqport.txt" beside
// "SYSPAR.FFT" holds its text on the first line (a serial port's path, or
// "sound...", "sigrok:..." as typed) and the sampling rate of the sound card
// or sigrok device on the second, so that the settings file keeps its layout.
// What the set-up form's Port field takes (a path, a device name, an
// instrument, or the number of a listed one) and how it lists them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

constexpr const char* kPortFileName = "zqport.txt";

// Reads the kept choice into the virtual PC's serial port (a missing or empty
// file: no choice, the default device).
void load_port_setting();
// Writes the current choice; when the file cannot be written, error 26 with
// the system's reason is shown, the file's old contents stay and false is returned.
bool save_port_setting();

// The kept sampling rate in Hz of the sound card or a sigrok device (0: none).
long long instrument_rate();
void set_instrument_rate(long long rate);

// The device an entry of the Port field names: a number from 1 to the count
// of listed ports picks that port; an instrument text ("sound", "sound:...",
// "sigrok:...") is kept as typed; another name without '/' is under /dev;
// anything else is the path itself; blanks around it do not count, and an
// empty entry names no device (the default applies). False for a number that
// lists no port.
bool port_from_entry(const std::string& entry, const std::vector<std::string>& listed,
                     std::string* path);
// The ports the form lists in `rows` rows, from those present: all of them
// when they fit; otherwise a port that also has a stable name (serial/by-id)
// is listed by that name alone, and what still does not fit is left out.
std::vector<std::string> ports_to_list(const std::vector<std::string>& present, size_t rows);
// A port as the form lists it: its file name ("ttyUSB0"), or for the stable
// names what follows "serial/" ("by-id/usb-..."), an instrument as its text,
// cut to `width` characters with '~' as the last one when longer.
std::string listed_port_name(const std::string& path, size_t width);
// A text cut to `width` characters with '~' as the last one when longer.
std::string cut_marked(const std::string& text, size_t width);
