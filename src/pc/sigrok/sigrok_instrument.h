// libsigrok's devices behind the instrument contract: a device named as
// sigrok-cli's --driver names it ("demo", "rigol-ds:conn=usbtmc/1.5").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pc/instrument.h"

namespace pc {

std::unique_ptr<Instrument> open_sigrok_instrument(const std::string& entry, OpenFailure* failure);
// "sigrok:DRIVER" for each device a quick scan finds (USB drivers and demo).
std::vector<std::string> sigrok_devices_present();
void close_sigrok_library();

}  // namespace pc
