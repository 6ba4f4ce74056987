// The SDL functions the window uses, forwarded to SDL2 opened on first use.
//
// SDL2 brings three dozen libraries of its own (X11, Wayland, sound servers and codecs).
// Linking it would load them at every start, also for headless runs and --version, which
// never open a window; these definitions stand where the linker would otherwise look for
// SDL2's, and the library is opened the first time the window calls one of them. Calling
// an SDL function that has no line here fails at link time: add its line.

#include <SDL.h>

#include <string>

#include "platform/foundation/base/SharedLibrary.h"

namespace {

platform::SharedLibrary& sdlLibrary() {
    static platform::SharedLibrary library("libSDL2-2.0.so.0");
    return library;
}

template <class F>
F sdlFunction(const char* name) {
    return sdlLibrary().function<F>(name);
}

}  // namespace

// Each forwarder looks its function up once; without the library it answers as SDL answers a
// failure (SDL_GetError then says why).
#define KELO_SDL_FORWARD(Result, Name, Parameters, Arguments, Failed)   \
    extern "C" Result SDLCALL Name Parameters {                         \
        static const auto real = sdlFunction<Result(SDLCALL*) Parameters>(#Name); \
        if (!real) return Failed;                                       \
        return real Arguments;                                          \
    }

KELO_SDL_FORWARD(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value), SDL_FALSE)
KELO_SDL_FORWARD(int, SDL_InitSubSystem, (Uint32 flags), (flags), -1)
KELO_SDL_FORWARD(void, SDL_QuitSubSystem, (Uint32 flags), (flags), void())
KELO_SDL_FORWARD(const char*, SDL_GetCurrentVideoDriver, (void), (), nullptr)
KELO_SDL_FORWARD(int, SDL_GetDisplayUsableBounds, (int displayIndex, SDL_Rect* rect), (displayIndex, rect), -1)
KELO_SDL_FORWARD(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),
                 (title, x, y, w, h, flags), nullptr)
KELO_SDL_FORWARD(void, SDL_DestroyWindow, (SDL_Window * window), (window), void())
KELO_SDL_FORWARD(SDL_Surface*, SDL_GetWindowSurface, (SDL_Window * window), (window), nullptr)
KELO_SDL_FORWARD(int, SDL_UpdateWindowSurfaceRects, (SDL_Window * window, const SDL_Rect* rects, int count),
                 (window, rects, count), -1)
KELO_SDL_FORWARD(int, SDL_ConvertPixels,
                 (int width, int height, Uint32 sourceFormat, const void* source, int sourcePitch, Uint32 format,
                  void* pixels, int pitch),
                 (width, height, sourceFormat, source, sourcePitch, format, pixels, pitch), -1)
KELO_SDL_FORWARD(Uint32, SDL_RegisterEvents, (int count), (count), static_cast<Uint32>(-1))
KELO_SDL_FORWARD(int, SDL_PushEvent, (SDL_Event * event), (event), -1)
KELO_SDL_FORWARD(int, SDL_PollEvent, (SDL_Event * event), (event), 0)
KELO_SDL_FORWARD(int, SDL_WaitEvent, (SDL_Event * event), (event), 0)
KELO_SDL_FORWARD(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout), 0)
KELO_SDL_FORWARD(void, SDL_StartTextInput, (void), (), void())
KELO_SDL_FORWARD(void, SDL_StopTextInput, (void), (), void())
KELO_SDL_FORWARD(void, SDL_SetTextInputRect, (const SDL_Rect* rect), (rect), void())

#undef KELO_SDL_FORWARD

// Without the library SDL cannot say what went wrong: the loader does.
extern "C" const char* SDLCALL SDL_GetError(void) {
    static const auto real = sdlFunction<const char*(SDLCALL*)(void)>("SDL_GetError");
    if (real) return real();
    static thread_local std::string why;
    why = sdlLibrary().error();
    return why.c_str();
}
