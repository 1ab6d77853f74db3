// Fuzzes the terminal key decoder: the input is what the terminal sends (its
// first byte chooses UTF-8 or Latin-1), read through the decoder, which has
// learned some sequences as a terminal description names them. Every key
// event must use up input, so the events are fewer than the bytes.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "pc/terminal/key_decoder.h"

namespace {

using pc::terminal::ByteSource;
using pc::terminal::KeyDecoder;
using pc::terminal::KeyEvent;
using pc::terminal::NamedKey;

// The input as the terminal's byte stream; a 0xFF byte stands for a resize.
class InputBytes final : public ByteSource {
 public:
  InputBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int get(int) override {
    if (!pushed_.empty()) {
      const int byte = pushed_.back();
      pushed_.pop_back();
      return byte;
    }
    if (next_ >= size_) return pc::terminal::kNoInput;
    const uint8_t byte = data_[next_++];
    return byte == 0xFF ? pc::terminal::kResized : byte;
  }
  void unget(int byte) override {
    if ((byte < 0 || byte > 255) && byte != pc::terminal::kResized) std::abort();  // what get gave
    pushed_.push_back(byte);
  }
  size_t consumed() const { return next_; }
  bool drained() const { return pushed_.empty() && next_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t next_ = 0;
  std::vector<int> pushed_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  InputBytes source(data + 1, size - 1);
  KeyDecoder decoder(&source, (data[0] & 1) != 0, 25);
  decoder.add_sequence("\x1bOP", NamedKey::kF1, 0);
  decoder.add_sequence("\x1b[1;2P", NamedKey::kF1, pc::terminal::kShift);
  decoder.add_sequence("\x1b[Z", NamedKey::kTab, pc::terminal::kShift);
  decoder.add_sequence("\x1b[1;5D", NamedKey::kLeft, pc::terminal::kCtrl);
  size_t events = 0;
  for (;;) {
    const KeyEvent event = decoder.next();
    if (event.kind == KeyEvent::kNone) break;
    fuzz::check(++events <= size, "every event uses up input");
    if (event.kind == KeyEvent::kKey) fuzz::check(event.code != 0, "a key has a code");
  }
  fuzz::check(source.drained(), "the decoder reads everything it is given");
  if (data[1 % size] == 0x1B) pc::terminal::decode_escape_sequence(std::string(data + 1, data + size));
  return 0;
}
