// The simulator's end of the serial line: a pseudo-terminal whose other side
// the workbench opens as its serial device, and the line settings the
// workbench has set there (speed and framing), read with TCGETS2.
#pragma once

#include <string>

namespace pm97 {

struct LineSettings {
  int speed = 0;  // baud
  int data_bits = 8;
  char parity = 'N';  // 'N', 'E' or 'O'
  int stop_bits = 1;
  std::string framing() const;  // "8N1"
};

class PtyLine {
 public:
  // Opens the pair; the device side stays open here too, so that the line is
  // not hung up while the workbench has it closed. ok() tells.
  PtyLine();
  ~PtyLine();
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  bool ok() const { return master_ >= 0 && device_ >= 0; }
  const std::string& device_name() const { return name_; }
  int fd() const { return master_; }  // non-blocking; reads what the workbench sends
  // The settings of the device side as its last opener left them.
  LineSettings settings() const;

 private:
  int master_ = -1;
  int device_ = -1;
  std::string name_;
};

}  // namespace pm97
