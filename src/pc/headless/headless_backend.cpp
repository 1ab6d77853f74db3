// The headless backend: no terminal. Keys come from a key script (CORVANE_KEYS
// names the file, otherwise standard input), the screen stays in memory and is
// dumped on <dump> and at the end (a PNG picture of it on <png FILE>), and the clock is virtual: it starts at the
// real time or at CORVANE_TIME and advances only when the program waits.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "pc/backend.h"
#include "pc/file_read.h"
#include "pc/headless/key_script.h"
#include "pc/png_file.h"
#include "pc/screen_picture.h"

namespace pc {
namespace {

void write_to_stdout(const char* text, void*) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

// Seconds since the epoch of the clock's start: CORVANE_TIME or now.
time_t start_time() {
  const char* fixed = std::getenv("CORVANE_TIME");
  if (fixed) {
    std::tm tm{};
    if (std::sscanf(fixed, "%d-%d-%d %d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec) == 6) {
      tm.tm_year -= 1900;
      tm.tm_mon -= 1;
      tm.tm_isdst = -1;
      return std::mktime(&tm);
    }
  }
  return std::time(nullptr);
}

class HeadlessBackend final : public Backend {
 public:
  HeadlessBackend(std::vector<ScriptItem> items, DumpSink sink, void* context)
      : items_(std::move(items)), sink_(sink ? sink : write_to_stdout), context_(context) {
    base_ = start_time();
    std::tm local{};
    localtime_r(&base_, &local);
    base_ticks_ = static_cast<uint64_t>((local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) *
                                        kTicksPerSecond);
  }

  bool is_headless() const override { return true; }
  void present(const Screen&) override {}
  bool has_mouse() override {
    for (const ScriptItem& item : items_)
      if (item.kind == ScriptItem::kMouse) return true;
    return false;
  }
  void observe(const Screen& screen) override { last_screen_ = screen; }

  bool poll_key(uint16_t* key) override {
    while (next_ < items_.size()) {
      const ScriptItem& item = items_[next_];
      if (item.kind == ScriptItem::kDump) {
        dump(last_screen_);
        ++next_;
      } else if (item.kind == ScriptItem::kMouse) {
        mouse_event(item.x, item.y, int(item.value));
        ++next_;
      } else if (item.kind == ScriptItem::kPng) {
        if (last_screen_.cells && !write_png(item.path, picture_of_screen(last_screen_)))
          std::fprintf(stderr, "corvane: cannot write the picture '%s'\n", item.path.c_str());
        ++next_;
      } else if (item.kind == ScriptItem::kTicks) {
        if (pending_ticks_ == 0 && !ticks_started_) {
          pending_ticks_ = item.value;
          ticks_started_ = true;
        }
        if (pending_ticks_ > 0) return false;  // the time passes in wait_for_input
        ticks_started_ = false;
        ++next_;
      } else {
        *key = static_cast<uint16_t>(item.value);
        ++next_;
        return true;
      }
    }
    return false;
  }

  void wait_for_input(bool more_may_come, const Screen& screen) override {
    last_screen_ = screen;
    if (pending_ticks_ > 0) {
      --pending_ticks_;
      ++elapsed_;
      return;
    }
    if (next_ < items_.size()) return;  // a dump is due: poll again
    if (more_may_come) {
      ++elapsed_;
      return;
    }
    exit_program(3);
  }

  uint32_t ticks() override {
    return static_cast<uint32_t>((base_ticks_ + elapsed_) % kTicksPerDay);
  }
  void sleep_ticks(uint32_t count) override { elapsed_ += count; }

  DateTime now() override {
    time_t t = base_ + static_cast<time_t>(elapsed_ / kTicksPerSecond);
    std::tm local{};
    localtime_r(&t, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour, local.tm_min, local.tm_sec};
  }

  void tone(int, int duration_ticks) override {
    if (duration_ticks > 0) elapsed_ += static_cast<uint32_t>(duration_ticks);
  }

  void stop(int, const Screen& screen) override {
    if (screen.display_ready) dump(screen);
  }

 private:
  void dump(const Screen& screen) {
    if (!screen.cells) return;
    sink_(format_screen_dump(screen), context_);
  }

  std::vector<ScriptItem> items_;
  size_t next_ = 0;
  uint32_t pending_ticks_ = 0;
  bool ticks_started_ = false;
  DumpSink sink_;
  void* context_;
  time_t base_;
  uint64_t base_ticks_;
  uint64_t elapsed_ = 0;
  Screen last_screen_{};
};

// The key script: the file CORVANE_KEYS names, or standard input. One that
// cannot be read (a directory, a failing read) ends the run with status 2.
std::string read_script_source() {
  const char* path = std::getenv("CORVANE_KEYS");
  std::string text;
  if (path ? read_whole_file(path, &text) : read_to_end(STDIN_FILENO, &text)) return text;
  const std::string source = path ? "'" + std::string(path) + "'" : std::string("from standard input");
  std::fprintf(stderr, "corvane: cannot read the key script %s: %s\n", source.c_str(), std::strerror(errno));
  std::exit(2);
}

}  // namespace

Backend* make_headless_backend(const char* key_script, DumpSink sink, void* context) {
  std::string text = key_script ? std::string(key_script) : read_script_source();
  std::vector<ScriptItem> items;
  std::string error;
  if (!parse_key_script(text, &items, &error)) {
    std::fprintf(stderr, "corvane: key script: %s\n", error.c_str());
    std::exit(2);
  }
  return new HeadlessBackend(std::move(items), sink, context);
}

}  // namespace pc
