// Loads libsigrok with dlopen once, makes its context, and keeps what it logs
// (the last warning or error is the reason shown to the user, never stderr).
#include "pc/sigrok/sigrok_library.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace pc::sigrok {

namespace {

std::mutex message_lock;  // libsigrok logs from its session thread too
std::string last_message;

int keep_message(void*, int level, const char* format, va_list args) {
  if (level > SR_LOG_WARN) return SR_OK;
  char text[256];
  std::vsnprintf(text, sizeof text, format, args);
  std::lock_guard<std::mutex> hold(message_lock);
  last_message = text;
  return SR_OK;
}

SigrokLibrary library;
const char* failure = nullptr;
bool tried = false;
std::set<sr_dev_driver*> initialised;  // drivers initialised in this context

}  // namespace

SigrokLibrary* sigrok_library(const char** why) {
  if (!tried) {
    tried = true;
    void* handle = dlopen("libsigrok.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      failure = "libsigrok cannot be loaded (Debian package libsigrok4)";
    } else {
      // GLib's functions come through libsigrok's own dependencies.
#define CORVANE_SIGROK_LOOK_UP(name)                                                   \
  library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name)); \
  if (!library.name && !failure) failure = "libsigrok lacks " #name;
      CORVANE_SIGROK_FUNCTIONS(CORVANE_SIGROK_LOOK_UP)
#undef CORVANE_SIGROK_LOOK_UP
    }
    if (!failure) {
      library.sr_log_callback_set(keep_message, nullptr);
      library.sr_log_loglevel_set(SR_LOG_WARN);
      if (library.sr_init(&library.context) != SR_OK) failure = "libsigrok could not start";
    }
  }
  if (why) *why = failure;
  return failure ? nullptr : &library;
}

int init_driver_once(SigrokLibrary* lib, sr_dev_driver* driver) {
  if (initialised.count(driver)) return SR_OK;
  const int code = lib->sr_driver_init(lib->context, driver);
  if (code == SR_OK) initialised.insert(driver);
  return code;
}

std::string take_sigrok_message() {
  std::lock_guard<std::mutex> hold(message_lock);
  std::string message;
  message.swap(last_message);
  return message;
}

void end_sigrok_library() {
  if (!tried || failure) return;
  library.sr_exit(library.context);
  library.context = nullptr;
  initialised.clear();
  tried = false;  // a later use starts a new context
}

}  // namespace pc::sigrok
