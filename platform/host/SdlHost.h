#pragma once
// The app in a desktop window: the screen drawn by the renderer at 1x or 2x (HiDPI aware),
// input through SdlInput, and the main run loop served between events.
//
// Frames go to the window's own pixels (SDL's window surface: shared memory with the X server
// where there is no GPU), only the rects that changed since the last frame, and nothing when
// nothing did (FramePresenter.h); a window exposed, resized or restored gets its next frame whole.
//
// The loop sleeps in SDL until the run loop's next deadline, an input event, or a wake-up from
// another thread (the run loop's wake-up handler posts an SDL event). A frame is drawn when
// something ran or arrived since the last one, or while an animation runs, at most 60 times a
// second, on the real clock (FramePacer.h). Closing the window sends the app to the
// background and then ends it (AppEvents.h) before run() returns.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/CGImage.h"
#include "platform/host/FramePresenter.h"
#include "platform/host/SdlInput.h"

struct SDL_Window;
struct SDL_Surface;

namespace platform {

struct WindowOptions {
    // Window pixels per screen point: 1 or 2; 0 picks 2 when the display has room for it.
    int scale = 0;
    std::string title = "可洛拼车";
};

class SdlHost {
public:
    SdlHost();
    ~SdlHost();
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    // Opens the window; false with the reason when no window can be shown (no display).
    bool open(const WindowOptions& options, std::string& error);
    // Serves the window and the main run loop until the window closes or stop() is called.
    void run();
    // Any thread: ends run() as closing the window does.
    void stop();

    // Draws a frame now (and sends the window what changed).
    void drawFrame();
    // The rects the last frame sent to the window (none: it showed what it showed before).
    const std::vector<PixelRect>& lastSentRects() const { return presenter_.lastSent(); }
    // Draws a frame now and gives the picture the window presented, read back from it
    // (nullptr when it cannot be read).
    CGImageRef presentFrame();
    // For a run the window does not drive (a script's): handles the window's pending events
    // without acting on input; false once the window was asked to close (or stop() was called).
    bool serveEvents();
    // Closes the window after this many frames (0: never).
    void setFrameLimit(int frames) { frameLimit_ = frames; }
    // Called once, when the first frame has been shown.
    void setFirstFrameHandler(std::function<void()> handler) { firstFrame_ = std::move(handler); }
    // The last frame drawn, as shown (nullptr before the first).
    CGImageRef lastFrame() const;

private:
    void updateTextInput();
    // What the window lost: its next frame goes whole.
    void noteWindowEvent(std::uint8_t event);
    // Draws the frame; with `readBack`, the picture about to be presented goes there.
    void drawFrame(CGImageRef* readBack);

    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // the window's, owned by SDL
    FramePresenter presenter_;
    std::uint32_t wakeEvent_ = 0;
    std::atomic<bool> stopRequested_{false};
    bool textInputOn_ = false;
    const void* textInputResponder_ = nullptr;  // identity only: where typing went last
    bool videoStarted_ = false;
    int frameLimit_ = 0;
    int frames_ = 0;
    std::function<void()> firstFrame_;
    SdlInput input_;
};

}  // namespace platform
