// The window backend on SDL2: the PC screen drawn into the window's own
// framebuffer at the largest whole factor that fits (only the rows of the
// picture that changed are scaled and sent), keys and the pointer from SDL
// events, the speaker through SDL audio, and the tick clock. It waits on SDL's
// event queue, never spinning. Coordinates: the picture's pixels (the PC
// screen), the surface's pixels (drawable), the window's points (SDL's mouse).
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <optional>
#include <vector>

#include "pc/backend.h"
#include "pc/codepage.h"
#include "pc/screen_copy.h"
#include "pc/terminal/terminal_clock.h"
#include "pc/window/sdl_library.h"
#include "pc/window/speaker.h"
#include "pc/window/window_backend.h"
#include "pc/window/window_frame.h"
#include "pc/window/window_keys.h"

namespace pc::window {
namespace {

constexpr const char* kTitle = "Corvane, the Wavedesk";
constexpr int kTextWidth = kTextColumns * 8, kTextHeight = kTextRows * 16;
constexpr int kFrameAllowance = 40;  // title bar and border, when the first size is chosen
constexpr double kBellHz = 880, kBellSeconds = 0.15;
constexpr int kMouseLeft = 1, kMouseRight = 2, kMouseMiddle = 4;  // the driver's button bits

SDL_Window* open_window = nullptr;  // the window of the backend in use
const SdlLibrary* sdl = nullptr;     // loaded when the first window is opened

double monotonic_seconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The window's clock: the host's (ticks since midnight, local date), or with
// CORVANE_TIME a virtual one as headless has, which starts there and moves
// only by the ticks the program waits, so that two runs show the same times.
class WindowClock {
 public:
  WindowClock() {
    const char* fixed = std::getenv("CORVANE_TIME");
    std::tm tm{};
    if (fixed && std::sscanf(fixed, "%d-%d-%d %d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                             &tm.tm_min, &tm.tm_sec) == 6) {
      tm.tm_year -= 1900;
      tm.tm_mon -= 1;
      tm.tm_isdst = -1;
      base_ = std::mktime(&tm);
      virtual_ = true;
      base_ticks_ = uint64_t((tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) * kTicksPerSecond);
    }
  }
  bool is_virtual() const { return virtual_; }
  uint32_t ticks() const {
    return virtual_ ? uint32_t((base_ticks_ + elapsed_) % kTicksPerDay) : real_.ticks();
  }
  DateTime now() const {
    if (!virtual_) return terminal::local_date_time();
    time_t t = base_ + time_t(double(elapsed_) / kTicksPerSecond);
    std::tm local{};
    localtime_r(&t, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
  }
  // The program waited this many ticks (the virtual clock moves on).
  void waited(uint32_t count) { elapsed_ += count; }

 private:
  terminal::TickClock real_;
  bool virtual_ = false;
  time_t base_ = 0;
  uint64_t base_ticks_ = 0;
  uint64_t elapsed_ = 0;
};

// Whether the surface holds pixels as 0x00RRGGBB words: the picture's own layout.
bool direct_format(const SDL_Surface* s) {
  const SDL_PixelFormat* f = s->format;
  return f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
}

class WindowBackend final : public Backend {
 public:
  WindowBackend(SDL_Window* window, int first_factor)
      : first_factor_(first_factor), window_(window), started_(monotonic_seconds()) {
    sdl->SDL_GetWindowSize(window, &asked_width_, &asked_height_);
    speaker_.emplace();
    open_window = window;
    sdl->SDL_StartTextInput();
    sdl->SDL_ShowCursor(SDL_DISABLE);  // the driver's pointer starts hidden
    clear_window();
  }

  ~WindowBackend() override { close(); }

  bool has_mouse() override { return true; }

  void present(const Screen& screen) override {
    if (!window_) return;
    if (!screen.display_ready) return;
    const double now = monotonic_seconds() - started_;
    const bool blinks = screen_blinks(screen);
    const BlinkPhase phase = blinks ? blink_phase_at(now) : BlinkPhase{true, true};
    if (!need_full_ && unchanged(screen, phase)) return;
    remember(screen, phase);
    Picture frame = frame_of_screen(screen, phase);
    if (frame.width <= 0 || frame.height <= 0) return;
    if (frame.width != last_frame_.width || frame.height != last_frame_.height) fit_window_to(frame);
    show(std::move(frame));
  }

  bool poll_key(uint16_t* key) override {
    pump_events();
    if (keys_.empty()) return false;
    *key = keys_.front();
    keys_.pop_front();
    return true;
  }

  void wait_for_input(bool more_may_come, const Screen& screen) override {
    present(screen);
    const double now = monotonic_seconds() - started_;
    // Up to the next tick, or to the next change of the blinking when sooner.
    double wait = 1 / kTicksPerSecond;
    if (screen_blinks(screen)) {
      const double to_blink = next_blink_change(now);
      if (to_blink < wait) wait = to_blink;
    }
    const bool timed_out = wait_events(wait);
    if (more_may_come && timed_out) clock_.waited(1);
  }

  void discard_typeahead() override {
    pump_events();
    keys_.clear();
  }

  uint32_t ticks() override { return clock_.ticks(); }

  void sleep_ticks(uint32_t count) override {
    if (count == 0) return;
    // The window stays alive meanwhile: events are handled, keys kept.
    const double until = monotonic_seconds() + double(count) / kTicksPerSecond;
    for (double left = until - monotonic_seconds(); left > 0; left = until - monotonic_seconds()) wait_events(left);
    clock_.waited(count);
  }

  DateTime now() override { return clock_.now(); }

  void tone(int frequency_hz, int duration_ticks) override {
    if (frequency_hz <= 0) {
      if (speaker_) speaker_->play(kBellHz, kBellSeconds);  // the bell: heard, not waited for
      return;
    }
    if (duration_ticks <= 0) return;
    if (speaker_) speaker_->play(frequency_hz, double(duration_ticks) / kTicksPerSecond);
    sleep_ticks(uint32_t(duration_ticks));  // the PC's tone lasts its duration
  }

  void stop(int, const Screen&) override { close(); }

  int run_child(const char* path, const char* const* argv, bool keep_output) override {
    // A child gets the terminal the program was started from, if any; its
    // output stays there, so the window needs no keeping of it.
    (void)keep_output;
    const int status = spawn_and_wait(path, argv, !isatty(STDIN_FILENO));
    need_full_ = true;
    return status;
  }

  void show_pointer(bool visible) override {
    if (!window_ || visible == pointer_shown_) return;
    pointer_shown_ = visible;
    sdl->SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
  }

  void move_pointer(int x, int y) override {
    if (!window_) return;
    // Motions still queued from before are older than the driver's move.
    sdl->SDL_PumpEvents();
    sdl->SDL_FlushEvent(SDL_MOUSEMOTION);
    warp_pointer(x, y);
  }

  void pump_events() {
    if (!window_) return;
    SDL_Event event;
    while (sdl->SDL_PollEvent(&event)) handle(event);
  }

 private:
  // Waits up to `seconds` for an event and handles every one there is. True
  // when the time ran out with none.
  bool wait_events(double seconds) {
    if (!window_) {
      terminal::sleep_for_ticks(uint32_t(seconds * kTicksPerSecond + 0.5));
      return true;
    }
    int ms = int(seconds * 1000 + 0.999);
    if (ms < 1) ms = 1;
    SDL_Event event;
    if (!sdl->SDL_WaitEventTimeout(&event, ms)) return true;
    handle(event);
    pump_events();
    return false;
  }

  void handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        on_close();
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE: on_close(); break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            // A size the program did not ask for is the user's: it is kept from then on.
            if (e.window.data1 != asked_width_ || e.window.data2 != asked_height_) user_sized_ = true;
            need_full_ = true;
            redraw_last();
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
            need_full_ = true;
            redraw_last();
            break;
          default: break;
        }
        break;
      case SDL_KEYDOWN: {
        const KeyMeaning meaning =
            pc_key_of({e.key.keysym.sym, int(e.key.keysym.scancode), uint16_t(e.key.keysym.mod)});
        drop_text_ = meaning.drops_text;
        if (meaning.code != 0) keys_.push_back(meaning.code);
        break;
      }
      case SDL_TEXTINPUT: {
        if (drop_text_) {
          drop_text_ = false;
          break;
        }
        const char* text = e.text.text;
        size_t length = std::strlen(text);
        while (length > 0) {
          char32_t u;
          const int used = utf8_decode(text, length, &u);
          if (const uint16_t code = pc_key_of_text(u)) keys_.push_back(code);
          text += used;
          length -= size_t(used);
        }
        break;
      }
      case SDL_MOUSEMOTION:
        pointer_at(e.motion.x, e.motion.y, buttons_of(e.motion.state));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const int bit = e.button.button == SDL_BUTTON_LEFT    ? kMouseLeft
                        : e.button.button == SDL_BUTTON_RIGHT ? kMouseRight
                        : e.button.button == SDL_BUTTON_MIDDLE ? kMouseMiddle
                                                               : 0;
        if (e.type == SDL_MOUSEBUTTONDOWN) buttons_ |= bit;
        else buttons_ &= ~bit;
        pointer_at(e.button.x, e.button.y, buttons_);
        break;
      }
      default: break;
    }
  }

  static int buttons_of(uint32_t state) {
    return ((state & SDL_BUTTON_LMASK) ? kMouseLeft : 0) | ((state & SDL_BUTTON_RMASK) ? kMouseRight : 0) |
           ((state & SDL_BUTTON_MMASK) ? kMouseMiddle : 0);
  }

  // Closing the window types the exit command of the menu in use, or beeps.
  void on_close() {
    const uint16_t* keys = close_keys();
    if (keys && *keys) {
      for (; *keys; ++keys) keys_.push_back(*keys);
    } else {
      beep();
    }
  }

  // Surface pixels per window point (2 on a high-density screen).
  void pixel_ratio(double* rx, double* ry) const {
    int ww = 0, wh = 0, pw = 0, ph = 0;
    sdl->SDL_GetWindowSize(window_, &ww, &wh);
    sdl->SDL_GetWindowSizeInPixels(window_, &pw, &ph);
    *rx = ww > 0 && pw > 0 ? double(pw) / ww : 1;
    *ry = wh > 0 && ph > 0 ? double(ph) / wh : 1;
  }

  // The driver's pixels per picture pixel: a text mode counts 8 x 8 per cell.
  double driver_y_scale() const { return last().pixels ? 1.0 : 0.5; }

  void pointer_at(int window_x, int window_y, int buttons) {
    buttons_ = buttons;
    if (last_frame_.width <= 0 || at_.factor <= 0) return;
    double rx, ry;
    pixel_ratio(&rx, &ry);
    int x = int((window_x * rx - at_.x) / at_.factor);
    int y = int((window_y * ry - at_.y) / at_.factor);
    x = x < 0 ? 0 : (x >= last_frame_.width ? last_frame_.width - 1 : x);
    y = y < 0 ? 0 : (y >= last_frame_.height ? last_frame_.height - 1 : y);
    mouse_event(x, int(y * driver_y_scale()), buttons);
  }

  void warp_pointer(int x, int y) {
    if (last_frame_.width <= 0) return;
    double rx, ry;
    pixel_ratio(&rx, &ry);
    const double picture_y = y / driver_y_scale();
    const int wx = int((at_.x + (x + 0.5) * at_.factor) / rx);
    const int wy = int((at_.y + (picture_y + 0.5) * at_.factor) / ry);
    sdl->SDL_WarpMouseInWindow(window_, wx, wy);
  }

  const Screen& last() const { return last_copy_.screen(); }

  bool unchanged(const Screen& s, const BlinkPhase& phase) const {
    if (!have_last_) return false;
    const Screen& l = last();
    if (l.mode != s.mode || l.columns != s.columns || l.rows != s.rows || l.cursor_row != s.cursor_row ||
        l.cursor_column != s.cursor_column || l.cursor_start != s.cursor_start || l.cursor_end != s.cursor_end ||
        l.cursor_visible != s.cursor_visible || l.blink != s.blink || l.pixel_width != s.pixel_width ||
        l.pixel_height != s.pixel_height || (l.pixels == nullptr) != (s.pixels == nullptr))
      return false;
    if (phase.characters_lit != last_phase_.characters_lit || phase.cursor_lit != last_phase_.cursor_lit)
      return false;
    return last_copy_.same_contents(s);
  }

  void remember(const Screen& s, const BlinkPhase& phase) {
    last_copy_.take(s);
    last_phase_ = phase;
    have_last_ = true;
  }


  // A picture of a new size: the window keeps its factor where the display
  // allows, unless the user gave it a size (or made it maximised, full screen).
  void fit_window_to(const Picture& frame) {
    const uint32_t flags = sdl->SDL_GetWindowFlags(window_);
    if (user_sized_ || (flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)))
      return;
    int factor = at_.factor > 0 ? at_.factor : first_factor_;
    SDL_Rect usable{};
    const int display = sdl->SDL_GetWindowDisplayIndex(window_);
    const bool bounded = display >= 0 && sdl->SDL_GetDisplayUsableBounds(display, &usable) == 0;
    if (bounded)
      while (factor > 1 && (frame.width * factor > usable.w || frame.height * factor + kFrameAllowance > usable.h))
        --factor;
    double rx, ry;
    pixel_ratio(&rx, &ry);
    int w = 0, h = 0;
    sdl->SDL_GetWindowSize(window_, &w, &h);
    const int want_w = int(frame.width * factor / rx), want_h = int(frame.height * factor / ry);
    if (w == want_w && h == want_h) return;
    asked_width_ = want_w;
    asked_height_ = want_h;
    sdl->SDL_SetWindowSize(window_, want_w, want_h);
    if (!bounded) return;
    // A taller window moves up as far as it must to stay on the display.
    int x = 0, y = 0;
    sdl->SDL_GetWindowPosition(window_, &x, &y);
    const int lowest = usable.y + usable.h - want_h;
    if (y > lowest) sdl->SDL_SetWindowPosition(window_, x, lowest > usable.y ? lowest : usable.y);
  }

  void redraw_last() {
    if (last_frame_.width <= 0) return;
    Picture frame = last_frame_;
    show(std::move(frame));
  }

  // Sends the frame: the rows that differ from the last frame, or all of it.
  void show(Picture frame) {
    SDL_Surface* surface = sdl->SDL_GetWindowSurface(window_);
    if (!surface) return;
    const Placement at = place_picture(frame.width, frame.height, surface->w, surface->h);
    const bool full = need_full_ || surface != last_surface_ || surface->w != last_surface_w_ ||
                      surface->h != last_surface_h_ || at.factor != at_.factor || at.x != at_.x ||
                      at.y != at_.y || frame.width != last_frame_.width || frame.height != last_frame_.height;
    std::vector<std::pair<int, int>> runs;  // rows [first, end) to send
    if (full) {
      runs.push_back({0, frame.height});
    } else {
      const size_t row_bytes = size_t(frame.width) * sizeof(uint32_t);
      for (int y = 0; y < frame.height; ++y) {
        const bool differs = std::memcmp(frame.pixels.data() + size_t(y) * frame.width,
                                         last_frame_.pixels.data() + size_t(y) * frame.width, row_bytes) != 0;
        if (!differs) continue;
        if (!runs.empty() && runs.back().second == y) runs.back().second = y + 1;
        else runs.push_back({y, y + 1});
      }
    }
    at_ = at;
    last_surface_ = surface;
    last_surface_w_ = surface->w;
    last_surface_h_ = surface->h;
    need_full_ = false;
    if (!runs.empty()) draw_runs(surface, frame, runs, full);
    last_frame_ = std::move(frame);
  }

  void draw_runs(SDL_Surface* surface, const Picture& frame, const std::vector<std::pair<int, int>>& runs,
                 bool full) {
    SDL_Surface* target = surface;
    if (!direct_format(surface)) {
      // An unusual framebuffer: drawn in 0x00RRGGBB first, then converted by SDL.
      if (!staging_ || staging_->w != surface->w || staging_->h != surface->h) {
        if (staging_) sdl->SDL_FreeSurface(staging_);
        staging_ = sdl->SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888);
        if (!staging_) return;
      }
      target = staging_;
    }
    if (SDL_MUSTLOCK(target)) sdl->SDL_LockSurface(target);
    if (full) sdl->SDL_FillRect(target, nullptr, 0);
    for (const auto& [first, end] : runs)
      blit_scaled(frame, first, end, at_, static_cast<uint32_t*>(target->pixels), target->pitch, target->w,
                  target->h);
    if (SDL_MUSTLOCK(target)) sdl->SDL_UnlockSurface(target);

    std::vector<SDL_Rect> rects;
    if (full) {
      rects.push_back({0, 0, surface->w, surface->h});
    } else {
      for (const auto& [first, end] : runs) {
        SDL_Rect r{at_.x, at_.y + first * at_.factor, frame.width * at_.factor, (end - first) * at_.factor};
        SDL_Rect clipped;
        const SDL_Rect whole{0, 0, surface->w, surface->h};
        if (sdl->SDL_IntersectRect(&r, &whole, &clipped)) rects.push_back(clipped);
      }
    }
    if (target != surface)
      for (SDL_Rect r : rects) sdl->SDL_UpperBlit(staging_, &r, surface, &r);
    if (!rects.empty()) sdl->SDL_UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size()));
  }

  void clear_window() {
    SDL_Surface* surface = sdl->SDL_GetWindowSurface(window_);
    if (!surface) return;
    sdl->SDL_FillRect(surface, nullptr, sdl->SDL_MapRGB(surface->format, 0, 0, 0));
    sdl->SDL_UpdateWindowSurface(window_);
  }

  // Gives the window and the audio device back, and SDL with them.
  void close() {
    if (!window_) return;
    speaker_.reset();
    if (staging_) sdl->SDL_FreeSurface(staging_);
    staging_ = nullptr;
    sdl->SDL_DestroyWindow(window_);
    if (open_window == window_) open_window = nullptr;
    window_ = nullptr;
    sdl->SDL_Quit();
  }

  int first_factor_;
  SDL_Window* window_;
  double started_;
  WindowClock clock_;
  std::optional<Speaker> speaker_;
  std::deque<uint16_t> keys_;
  bool drop_text_ = false;
  int buttons_ = 0;
  bool pointer_shown_ = false;
  int asked_width_ = 0, asked_height_ = 0;  // the size the program last gave the window
  bool user_sized_ = false;

  ScreenCopy last_copy_;
  BlinkPhase last_phase_{true, true};
  bool have_last_ = false;

  Picture last_frame_;
  Placement at_{0, 0, 0};
  SDL_Surface* last_surface_ = nullptr;
  int last_surface_w_ = 0, last_surface_h_ = 0;
  SDL_Surface* staging_ = nullptr;
  bool need_full_ = true;
};

// The factor of the first window: the largest at which the text screen fits
// the display's usable area.
int first_factor() {
  SDL_Rect usable{};
  if (sdl->SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  int factor = 1;
  while (kTextWidth * (factor + 1) <= usable.w && kTextHeight * (factor + 1) + kFrameAllowance <= usable.h)
    ++factor;
  return factor;
}

}  // namespace

SDL_Window* current_window() { return open_window; }

Backend* open_window_backend(bool quiet, const char* driver_to_try) {
  const char* why = nullptr;
  sdl = sdl_library(&why);
  if (!sdl) {
    if (!quiet) std::fprintf(stderr, "corvane: no window: %s\n", why);
    return nullptr;
  }
  // SIGINT and SIGTERM keep their usual meaning: SDL must not turn them into a
  // quit event.
  sdl->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  sdl->SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The variable SDL_VIDEODRIVER, when set, still comes before this hint.
  if (driver_to_try) sdl->SDL_SetHint(SDL_HINT_VIDEODRIVER, driver_to_try);
  if (sdl->SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (!quiet) std::fprintf(stderr, "corvane: no window: %s\n", sdl->SDL_GetError());
    return nullptr;
  }
  // SDL falls back to windows nobody sees: they count as no display, unless asked for.
  const char* driver = sdl->SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
      !(asked && std::strcmp(asked, driver) == 0)) {
    if (!quiet) std::fprintf(stderr, "corvane: no window: no display is there\n");
    sdl->SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // On X11 the native framebuffer goes through shared memory; SDL's accelerated
  // one goes through OpenGL, which under Xvfb is a software renderer costing
  // several times more. A user's own setting of the hint stays in force.
  if (driver && std::strcmp(driver, "x11") == 0) sdl->SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const int factor = first_factor();
  SDL_Window* window =
      sdl->SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kTextWidth * factor,
                       kTextHeight * factor, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
  if (!window) {
    if (!quiet) std::fprintf(stderr, "corvane: no window: %s\n", sdl->SDL_GetError());
    sdl->SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  return new WindowBackend(window, factor);
}

}  // namespace pc::window

namespace pc {

namespace {

bool named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// A Wayland display SDL could reach: a relative name lives in XDG_RUNTIME_DIR.
bool wayland_named() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return name && *name && (name[0] == '/' || named("XDG_RUNTIME_DIR"));
}

}  // namespace

Backend* make_window_backend(bool quiet) {
  // A window only where a desktop display is named (or, when the window is asked
  // for, SDL is told which driver to use): without one SDL is not even started,
  // so that none of its own complaints (Wayland's XDG_RUNTIME_DIR) reaches the user.
  const bool driver_asked = !quiet && named("SDL_VIDEODRIVER");
  if (!named("DISPLAY") && !wayland_named() && !driver_asked) return nullptr;
  // Only an X display named: SDL tries X alone, not Wayland after it (whose
  // library complains on its own when it finds no display either).
  return window::open_window_backend(quiet, !driver_asked && !wayland_named() ? "x11" : nullptr);
}

}  // namespace pc
