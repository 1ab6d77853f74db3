// libsigrok, loaded only when a sigrok device is first used: the program does
// not link it, so that a start without one does not load it (nor libusb,
// libftdi and the rest it brings). The functions used are looked up once; their
// types are those of libsigrok's and GLib's own declarations.
#pragma once

#include <libsigrok/libsigrok.h>

#include <string>

namespace pc::sigrok {

#define CORVANE_SIGROK_FUNCTIONS(X)                                                                 \
  X(sr_init) X(sr_exit) X(sr_driver_list) X(sr_driver_init) X(sr_driver_scan) X(sr_dev_open)       \
  X(sr_dev_close) X(sr_dev_inst_channels_get) X(sr_dev_channel_enable) X(sr_config_set)            \
  X(sr_config_get) X(sr_config_list) X(sr_key_info_name_get) X(sr_session_new) X(sr_session_destroy) \
  X(sr_session_dev_add) X(sr_session_datafeed_callback_add) X(sr_session_start) X(sr_session_run)  \
  X(sr_session_stop) X(sr_analog_to_float) X(sr_log_callback_set) X(sr_log_loglevel_set)           \
  X(sr_strerror) X(g_slist_append) X(g_slist_free) X(g_variant_new_uint64) X(g_variant_new_string) \
  X(g_variant_new_boolean) X(g_variant_new_int32) X(g_variant_new_double) X(g_variant_get_uint64)  \
  X(g_variant_lookup_value) X(g_variant_get_fixed_array) X(g_variant_unref) X(g_variant_ref_sink)    \
  X(g_main_context_new) X(g_main_context_unref) X(g_main_context_push_thread_default)               \
  X(g_main_context_pop_thread_default)

struct SigrokLibrary {
#define CORVANE_SIGROK_POINTER(name) decltype(&::name) name = nullptr;
  CORVANE_SIGROK_FUNCTIONS(CORVANE_SIGROK_POINTER)
#undef CORVANE_SIGROK_POINTER
  struct sr_context* context = nullptr;
};

// The library with every function found and its context made, or null when
// libsigrok cannot be loaded (the reason in `why`).
SigrokLibrary* sigrok_library(const char** why);
// Initialises a driver once per context (each initialisation makes the
// driver a new context, leaving the last one behind); SR_OK or the error.
int init_driver_once(SigrokLibrary* lib, struct sr_dev_driver* driver);
// The last warning or error libsigrok logged since the last call ("" if none).
std::string take_sigrok_message();
// Ends the context (at shutdown); a later use makes a new one.
void end_sigrok_library();

}  // namespace pc::sigrok
