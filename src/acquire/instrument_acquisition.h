// The acquisition from the instruments beside the PM97 (the sound card, a
// sigrok device): one record of the options' point count at the chosen rate
// into the active memory, with the errors of a device that cannot be opened,
// stays silent, fails, or is stopped by the user.
#pragma once

#include <string>

// Acquires from the instrument that `text` names ("sound", "sigrok:demo"...).
void acquire_from_instrument(const std::string& text);

// The description of a record: the instrument's name and the channel (or
// "A-B" for a difference), within the memory's 19 characters.
std::string record_description(const std::string& instrument, const std::string& channel);

// Error 8 for a device that cannot be opened: the device and the reason on the
// second line (a long device name gives way, cut with '~'), and for a refused
// permission the group to join on the third (`hint` when no group is known).
void report_device_failure(const std::string& device, const std::string& reason, const std::string& group,
                           const char* hint_without_group);
