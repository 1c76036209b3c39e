/*
 * Declares a table of SDL function pointers and the two calls that fill it and hand it out. One
 * macro list drives everything: it is expanded here to declare the pointers and again in LoadSdl
 * to look each one up, so the two cannot drift apart. A caller runs LoadSdl first, checks its
 * result, and then calls SDL through the reference from Sdl, as in Sdl().PollEvent(&event). SDL's
 * header is still needed to build, for its types and declarations.
 */
#pragma once

#include <SDL2/SDL.h>

#include <cstddef>

namespace host_window {

// The SDL functions the window uses. SDL and the display and sound
// libraries behind it (X11, Wayland, PulseAudio, ALSA...) are loaded only
// when a window is asked for: a headless run never pays for them.
#define KART_SDL_FUNCTIONS(F)                                                                                          \
    F(Init)                                                                                                            \
    F(InitSubSystem)                                                                                                   \
    F(Quit)                                                                                                            \
    F(SetHint)                                                                                                         \
    F(GetError)                                                                                                        \
    F(GetDisplayUsableBounds)                                                                                          \
    F(CreateWindow)                                                                                                    \
    F(DestroyWindow)                                                                                                   \
    F(SetWindowTitle)                                                                                                  \
    F(GetWindowSurface)                                                                                                \
    F(UpdateWindowSurface)                                                                                             \
    F(CreateRGBSurfaceWithFormat)                                                                                      \
    F(FreeSurface)                                                                                                     \
    F(FillRect)                                                                                                        \
    F(MapRGB)                                                                                                          \
    F(UpperBlitScaled)                                                                                                 \
    F(PollEvent)                                                                                                       \
    F(OpenAudioDevice)                                                                                                 \
    F(PauseAudioDevice)                                                                                                \
    F(CloseAudioDevice)                                                                                                \
    F(JoystickGetDeviceInstanceID)                                                                                     \
    F(GameControllerOpen)                                                                                              \
    F(GameControllerClose)                                                                                             \
    F(GameControllerGetButton)                                                                                         \
    F(GameControllerGetAxis)                                                                                           \
    F(GameControllerRumble)

// One pointer for each name in the list, without the SDL_ prefix. All start null. To use another
// SDL function, add its name to the list; the member and its lookup follow. The name must be that
// of a function the library exports, not of a header macro: hence UpperBlitScaled, since
// SDL_BlitScaled is only a macro for it.
struct SdlLibrary {
// For Init this gives decltype(&::SDL_Init) Init = nullptr, so each pointer has the exact
// signature from SDL's header and a wrong argument fails to compile. decltype does not evaluate
// its operand, so naming the function here does not make the program link against SDL.
#define KART_SDL_POINTER(name) decltype(&::SDL_##name) name = nullptr;
    KART_SDL_FUNCTIONS(KART_SDL_POINTER)
#undef KART_SDL_POINTER
};

// Loads SDL once; false, with the reason in `error`, when it cannot be.
bool LoadSdl(char* error, size_t errorSize);

// The loaded library: only after LoadSdl has succeeded.
const SdlLibrary& Sdl();

} // namespace host_window
