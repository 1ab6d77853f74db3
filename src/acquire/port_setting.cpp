// The kept serial port choice ("zqport.txt", one line, replaced whole as the
// settings file is, an error box when it cannot be) and the Port field's
// entries, list and list names.
#include "acquire/port_setting.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "automation/error_box.h"
#include "pc/file_save.h"
#include "pc/instrument.h"
#include "pc/serial.h"

namespace {

long long kept_rate = 0;

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool all_digits(const std::string& text) {
  if (text.empty() || text.size() > 4) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

void load_port_setting() {
  // Only the first line, and never more than a device path can be: a file
  // without line feeds, however large, is no choice (the default port then).
  constexpr size_t kLineLimit = 4096;
  // Nor is what is no regular file: a pipe would hold the start until written.
  std::error_code error;
  if (!std::filesystem::is_regular_file(kPortFileName, error)) {
    pc::choose_serial_device("");
    return;
  }
  std::ifstream in(kPortFileName, std::ios::binary);
  std::string line;
  bool whole = false;
  for (int c; in && (c = in.get()) != EOF;) {
    if (c == '\n') {
      whole = true;
      break;
    }
    if (line.size() >= kLineLimit) {
      line.clear();
      break;
    }
    line.push_back(static_cast<char>(c));
  }
  // A path ends at a NUL byte: what follows it is no part of the choice.
  line = line.substr(0, line.find('\0'));
  pc::choose_serial_device(trimmed(line).c_str());
  // The rate, a number alone on the second line; anything else is no rate.
  kept_rate = 0;
  std::string rate;
  for (int c; whole && in && (c = in.get()) != EOF && c != '\n' && rate.size() < 12;) rate.push_back(static_cast<char>(c));
  rate = trimmed(rate);
  // The form's rate field holds at most ten digits of a 32-bit number.
  if (!rate.empty() && rate.size() <= 10 && rate.find_first_not_of("0123456789") == std::string::npos &&
      std::stoll(rate) <= 2147483647LL)
    kept_rate = std::stoll(rate);
}

long long instrument_rate() { return kept_rate; }
void set_instrument_rate(long long rate) { kept_rate = rate > 0 ? rate : 0; }

bool save_port_setting() {
  std::string text = std::string(pc::chosen_serial_device()) + "\n";
  if (kept_rate > 0) text += std::to_string(kept_rate) + "\n";
  if (pc::save_file(kPortFileName, text.data(), text.size()) == 0) return true;
  report_file_not_saved(kPortFileName, errno);
  return false;
}

bool port_from_entry(const std::string& entry, const std::vector<std::string>& listed, std::string* path) {
  const std::string text = trimmed(entry);
  if (all_digits(text)) {
    const size_t number = static_cast<size_t>(std::stoi(text));
    if (number < 1 || number > listed.size()) return false;
    *path = listed[number - 1];
    return true;
  }
  if (pc::instrument_kind(text) != pc::InstrumentKind::kSerial)
    *path = text;
  else if (!text.empty() && text.find('/') == std::string::npos)
    *path = "/dev/" + text;
  else
    *path = text;
  return true;
}

std::vector<std::string> ports_to_list(const std::vector<std::string>& present, size_t rows) {
  if (present.size() <= rows) return present;
  // The devices that stable names lead to.
  std::set<std::string> named;
  std::error_code error;
  for (const std::string& path : present) {
    if (path.find("/serial/") == std::string::npos) continue;
    const std::filesystem::path device = std::filesystem::canonical(path, error);
    if (!error) named.insert(device.string());
  }
  std::vector<std::string> listed;
  for (const std::string& path : present) {
    if (listed.size() == rows) break;
    if (path.find("/serial/") == std::string::npos) {
      const std::filesystem::path device = std::filesystem::canonical(path, error);
      if (!error && named.count(device.string())) continue;
    }
    listed.push_back(path);
  }
  return listed;
}

std::string cut_marked(const std::string& text, size_t width) {
  if (width == 0) return "";
  return text.size() > width ? text.substr(0, width - 1) + "~" : text;
}

std::string listed_port_name(const std::string& path, size_t width) {
  if (pc::instrument_kind(path) != pc::InstrumentKind::kSerial) return cut_marked(path, width);
  // The stable names keep their kind ("by-id/..."); the others are their file name.
  const size_t serial = path.rfind("/serial/");
  const std::string name = serial != std::string::npos ? path.substr(serial + 8) : path.substr(path.rfind('/') + 1);
  return cut_marked(name, width);
}
