// The keyboard module: a ring of 64 key codes (read and write index plus a full
// flag), the hot-key list sorted by key code with the newest entry of a key
// first, the activation count, the idle source with its busy guard, and the
// keystroke count of keys read from the PC.
#include "ui/keyboard.h"

#include <new>

#include "pc/pc.h"
#include "ui/window.h"

namespace {

constexpr int kRingSize = 64;

struct HotKey {
  uint16_t key = 0;
  int16_t busy = 0;         // non-zero while the handler runs
  bool unlinked = false;    // removed while busy: the dispatcher frees it
  HotKey* next = nullptr;
  HotKeyHandler handler = nullptr;
  WindowHandle window = kNoWindow;  // kNoWindow: a global entry
};

struct Keyboard {
  uint16_t ring[kRingSize] = {};
  int read = 0;
  int write = 0;
  bool full = false;
  HotKey* hot_keys = nullptr;
  int16_t activation = 1;
  IdleSource idle = nullptr;
  bool idle_running = false;
  uint32_t keystrokes = 0;  // unsigned: wraps after 2^32 keys instead of overflowing
  SafePoint safe_point = nullptr;
  bool consumed_in_poll = false;  // the last k_poll gave a key to a hot key
};

Keyboard kb;

bool ring_empty() { return kb.read == kb.write && !kb.full; }

uint16_t ring_take() {
  const uint16_t k = kb.ring[kb.read];
  kb.read = (kb.read + 1) % kRingSize;
  kb.full = false;
  return k;
}

// Puts a key back in front; only called right after ring_take, so there is room.
void ring_put_back(uint16_t k) {
  kb.read = (kb.read + kRingSize - 1) % kRingSize;
  kb.ring[kb.read] = k;
  kb.full = kb.read == kb.write;
}

// Offers a key to the hot keys; true when a handler consumed it.
bool dispatch(uint16_t k) {
  if (kb.activation <= 0) return false;
  const WindowHandle current = w_current();
  HotKey* e = kb.hot_keys;
  while (e != nullptr && e->key < k) e = e->next;
  for (; e != nullptr && e->key == k; e = e->next) {
    if (e->window != kNoWindow && current != kNoWindow && e->window != current) continue;
    if (e->busy != 0) return false;  // pressed again inside its own handler
    ++e->busy;
    if (e->handler) e->handler(k);
    --e->busy;
    // The handler may have removed its own entry; it was only unlinked then.
    if (e->unlinked && e->busy == 0) delete e;
    return true;
  }
  return false;
}

void free_hot_keys() {
  HotKey* e = kb.hot_keys;
  kb.hot_keys = nullptr;
  while (e != nullptr) {
    HotKey* next = e->next;
    if (e->busy != 0)
      e->unlinked = true;
    else
      delete e;
    e = next;
  }
}

}  // namespace

uint16_t k_getkey() {
  if (kb.safe_point) kb.safe_point();
  for (;;) {
    if (ring_empty()) {
      kb.consumed_in_poll = false;
      if (k_poll() == 0) {
        // The idle source may have queued keys, or a hot key took one: look again.
        if (!ring_empty() || kb.consumed_in_poll) continue;
        w_refresh();
        pc::present();
        pc::wait_for_input(kb.idle != nullptr);
        continue;
      }
    }
    if (ring_empty()) continue;
    const uint16_t k = ring_take();
    if (!dispatch(k)) return k;
  }
}

void k_wait() {
  w_refresh();
  pc::present();
  pc::wait_for_input(kb.idle != nullptr);
}

int k_poll() {
  // Buffered keys first; a hot key that consumes one drops it.
  while (!ring_empty()) {
    const uint16_t k = ring_take();
    if (!dispatch(k)) {
      ring_put_back(k);
      return 1;
    }
    kb.consumed_in_poll = true;
  }
  uint16_t code = 0;
  if (!pc::poll_key(&code)) {
    if (kb.idle != nullptr && !kb.idle_running) {
      kb.idle_running = true;
      kb.idle(static_cast<int32_t>(kb.keystrokes), static_cast<int32_t>(w_current()));
      kb.idle_running = false;
    }
    return 0;
  }
  ++kb.keystrokes;
  if (dispatch(code)) {
    kb.consumed_in_poll = true;
    return 0;
  }
  k_addkey(code);  // a key arriving while the buffer is full is lost after the report
  return ring_empty() ? 0 : 1;
}

int k_addkey(uint16_t k) {
  w_set_function(kFnKAddkey);
  if (kb.full) {
    w_error(37);
    return -1;
  }
  kb.ring[kb.write] = k;
  kb.write = (kb.write + 1) % kRingSize;
  kb.full = kb.write == kb.read;
  return 0;
}

int k_ungetkey(uint16_t k) {
  w_set_function(kFnKUngetkey);
  if (kb.full) {
    w_error(37);
    return -1;
  }
  kb.read = (kb.read + kRingSize - 1) % kRingSize;
  kb.ring[kb.read] = k;
  kb.full = kb.read == kb.write;
  return 0;
}

int k_activate(int k, HotKeyHandler handler, WindowHandle window) {
  w_set_function(kFnKActivate);
  if (k == -1) {
    ++kb.activation;
    return 0;
  }
  if (handler == nullptr) {
    w_error(1);
    return -1;
  }
  if (window != kNoWindow && !w_is_open(window)) {
    w_error(8);
    return -1;
  }
  HotKey* entry = new (std::nothrow) HotKey;
  if (entry == nullptr) {
    w_error(6);
    return -1;
  }
  entry->key = static_cast<uint16_t>(k);
  entry->handler = handler;
  entry->window = window;
  // Before the first entry whose key is not below: the newest of a key comes first.
  HotKey** link = &kb.hot_keys;
  while (*link != nullptr && (*link)->key < entry->key) link = &(*link)->next;
  entry->next = *link;
  *link = entry;
  return 0;
}

int k_deactivate(int k, WindowHandle window) {
  w_set_function(kFnKDeactivate);
  if (k == -1) {
    --kb.activation;
    return 0;
  }
  const uint16_t key = static_cast<uint16_t>(k);
  HotKey** link = &kb.hot_keys;
  while (*link != nullptr && ((*link)->key < key || ((*link)->key == key && (*link)->window != window)))
    link = &(*link)->next;
  HotKey* entry = *link;
  if (entry == nullptr || entry->key != key || entry->window != window) {
    w_error(38);
    return -1;
  }
  *link = entry->next;
  entry->next = nullptr;
  if (entry->busy != 0)
    entry->unlinked = true;  // its handler is running; the dispatcher frees it
  else
    delete entry;
  return 0;
}

void k_setidle(IdleSource source) { kb.idle = source; }

void k_flush() {
  kb.read = 0;
  kb.write = 0;
  kb.full = false;
  pc::discard_typeahead();
}

uint16_t k_readraw() {
  uint16_t code = 0;
  while (!pc::poll_key(&code)) {
    w_refresh();
    pc::present();
    pc::wait_for_input(false);
  }
  return code;
}

void k_set_safe_point(SafePoint check) { kb.safe_point = check; }

int32_t k_keystrokes() { return static_cast<int32_t>(kb.keystrokes); }

void k_reset() {
  free_hot_keys();
  kb.read = 0;
  kb.write = 0;
  kb.full = false;
  kb.activation = 1;
  kb.idle = nullptr;
  kb.idle_running = false;
  kb.keystrokes = 0;
  kb.safe_point = nullptr;
  kb.consumed_in_poll = false;
}
