// SDL2, loaded only when the window is asked for: the program does not link it,
// so that a terminal or headless run starts without it (and without the X11,
// Wayland and sound libraries it brings). The functions the window uses are
// looked up once; their types are those of SDL's own declarations.
#pragma once

#include <SDL.h>

namespace pc::window {

#define CORVANE_SDL_FUNCTIONS(X)                                                                        \
  X(SDL_CloseAudioDevice) X(SDL_CreateRGBSurfaceWithFormat) X(SDL_CreateWindow) X(SDL_DestroyWindow)  \
  X(SDL_FillRect) X(SDL_FlushEvent) X(SDL_FreeSurface) X(SDL_GetCurrentVideoDriver)                   \
  X(SDL_GetDisplayUsableBounds) X(SDL_GetError) X(SDL_GetWindowDisplayIndex) X(SDL_GetWindowFlags)    \
  X(SDL_GetWindowPosition) X(SDL_GetWindowSize) X(SDL_GetWindowSizeInPixels) X(SDL_GetWindowSurface)  \
  X(SDL_InitSubSystem) X(SDL_IntersectRect) X(SDL_LockSurface) X(SDL_MapRGB) X(SDL_OpenAudioDevice)   \
  X(SDL_PauseAudioDevice) X(SDL_PollEvent) X(SDL_PumpEvents) X(SDL_QueueAudio) X(SDL_Quit)            \
  X(SDL_QuitSubSystem) X(SDL_SetHint) X(SDL_SetWindowPosition) X(SDL_SetWindowSize) X(SDL_ShowCursor) \
  X(SDL_StartTextInput) X(SDL_UnlockSurface) X(SDL_UpdateWindowSurface)                               \
  X(SDL_UpdateWindowSurfaceRects) X(SDL_UpperBlit) X(SDL_WaitEventTimeout) X(SDL_WarpMouseInWindow)   \
  X(SDL_WasInit)

struct SdlLibrary {
#define CORVANE_SDL_POINTER(name) decltype(&::name) name = nullptr;
  CORVANE_SDL_FUNCTIONS(CORVANE_SDL_POINTER)
#undef CORVANE_SDL_POINTER
};

// The library with every function found, or null when libSDL2 cannot be loaded
// (the reason in `why`, when given).
const SdlLibrary* sdl_library(const char** why = nullptr);

}  // namespace pc::window
