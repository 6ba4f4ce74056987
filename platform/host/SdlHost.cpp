#include "platform/host/SdlHost.h"

#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/host/AppEvents.h"
#include "platform/host/FramePacer.h"
#include "platform/host/Renderer.h"
#include "platform/host/StatusBar.h"
#include "platform/host/UIDriver.h"
#include "platform/uikit/events/UIResponder.h"
#include "platform/uikit/view/UIView.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/ViewCommit.h"

namespace platform {

namespace {

double realSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The window's pixels, written and shown a rect at a time.
class WindowSurfaceSink : public FrameSink {
public:
    WindowSurfaceSink(SDL_Window* window, SDL_Surface* surface) : window_(window), surface_(surface) {}

    void upload(const unsigned char* frame, int stride, const PixelRect& rect) override {
        const int bytes = surface_->format->BytesPerPixel;
        auto* to = static_cast<unsigned char*>(surface_->pixels) + static_cast<std::size_t>(rect.y) * surface_->pitch +
                   static_cast<std::size_t>(rect.x) * bytes;
        const unsigned char* from = frame + static_cast<std::size_t>(rect.y) * stride + static_cast<std::size_t>(rect.x) * 4;
        // Cairo's RGB24 is SDL's RGB888: a plain copy where the window has that format too.
        SDL_ConvertPixels(rect.width, rect.height, SDL_PIXELFORMAT_RGB888, from, stride, surface_->format->format, to,
                          surface_->pitch);
    }

    void present(const std::vector<PixelRect>& rects) override {
        std::vector<SDL_Rect> shown;
        shown.reserve(rects.size());
        for (const auto& r : rects) shown.push_back({r.x, r.y, r.width, r.height});
        SDL_UpdateWindowSurfaceRects(window_, shown.data(), static_cast<int>(shown.size()));
    }

private:
    SDL_Window* window_;
    SDL_Surface* surface_;
};

}  // namespace

SdlHost::SdlHost() = default;

SdlHost::~SdlHost() {
    NSRunLoop::mainRunLoop()->setWakeUpHandler(nullptr);
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlHost::open(const WindowOptions& options, std::string& error) {
    // Without a display server SDL falls back to drawing nowhere; only a driver asked for by
    // name may do that.
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    const bool named = chosen && *chosen;
    if (!named && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        error = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    // The app ends itself on SIGINT/SIGTERM; SDL must not take those signals.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The window's pixels in the display server's shared memory, updated a rect at a time, cost
    // less than a GL texture drawn and swapped whole each frame; SDL falls back to a texture
    // where the driver has no such pixels (Wayland). The environment's choice stays first.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    videoStarted_ = true;
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!named && (driver == "offscreen" || driver == "dummy")) {
        error = "no display: SDL found only its " + driver + " driver";
        return false;
    }
    const CGRect screen = UIScreen::mainScreen()->bounds();
    int scale = options.scale;
    if (scale != 1 && scale != 2) {
        SDL_Rect usable{};
        scale = (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h >= 2 * screen.size.height + 60) ? 2 : 1;
    }
    const int w = static_cast<int>(std::ceil(screen.size.width * scale));
    const int h = static_cast<int>(std::ceil(screen.size.height * scale));
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        error = SDL_GetError();
        return false;
    }
    surface_ = SDL_GetWindowSurface(window_);
    if (!surface_) {
        error = SDL_GetError();
        return false;
    }
    wakeEvent_ = SDL_RegisterEvents(1);
    input_.setWindowScale(scale);
    SDL_StopTextInput();
    return true;
}

void SdlHost::stop() {
    stopRequested_ = true;
    if (wakeEvent_ != 0 && wakeEvent_ != static_cast<std::uint32_t>(-1)) {
        SDL_Event e{};
        e.type = wakeEvent_;
        SDL_PushEvent(&e);
    }
}

void SdlHost::drawFrame() { drawFrame(nullptr); }

CGImageRef SdlHost::presentFrame() {
    CGImageRef picture;
    drawFrame(&picture);
    return picture;
}

void SdlHost::drawFrame(CGImageRef* readBack) {
    if (!window_) return;
    // SDL makes the window's pixels anew after a resize.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || !surface->pixels) return;
    if (surface != surface_) {
        surface_ = surface;
        presenter_.showWhole();
    }
    const int w = surface->w, h = surface->h;
    cairo_surface_t* canvas = presenter_.canvas(w, h);
    if (!canvas) return;
    // The window may have more pixels than it has units (HiDPI).
    const double scale = w / UIScreen::mainScreen()->bounds().size.width;
    if (auto context = makeSurfaceContext(canvas, scale)) Renderer::renderScreen(context);
    WindowSurfaceSink sink(window_, surface);
    presenter_.present(sink);
    if (readBack) {
        // What the window shows, from its own pixels.
        platform::PixelWords pixels(static_cast<std::size_t>(w) * h);
        if (SDL_ConvertPixels(w, h, surface->format->format, surface->pixels, surface->pitch, SDL_PIXELFORMAT_ARGB8888,
                              pixels.data(), w * 4) == 0) {
            // The window has no alpha of its own: what it shows is opaque.
            for (auto& p : pixels) p |= 0xff000000u;
            *readBack = std::make_shared<CGImage>(w, h, std::move(pixels), true);
        }
    }
    if (++frames_ == 1 && firstFrame_) firstFrame_();
}

void SdlHost::noteWindowEvent(std::uint8_t event) {
    switch (event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED: presenter_.showWhole(); break;
        default: break;
    }
}

bool SdlHost::serveEvents() {
    if (!window_) return false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_WINDOWEVENT) noteWindowEvent(event.window.event);
        if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            stopRequested_ = true;
        }
    }
    return !stopRequested_;
}

CGImageRef SdlHost::lastFrame() const {
    cairo_surface_t* shown = presenter_.shown();
    if (!shown || frames_ == 0) return nullptr;
    const int width = cairo_image_surface_get_width(shown), height = cairo_image_surface_get_height(shown);
    const int stride = cairo_image_surface_get_stride(shown);
    const unsigned char* data = cairo_image_surface_get_data(shown);
    platform::PixelWords pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        std::memcpy(&pixels[static_cast<std::size_t>(y) * width], data + static_cast<std::size_t>(y) * stride,
                    static_cast<std::size_t>(width) * 4);
    }
    return std::make_shared<CGImage>(width, height, std::move(pixels), true);
}

void SdlHost::updateTextInput() {
    const bool wanted = input_.wantsTextInput();
    auto responder = UIResponder::currentFirstResponder();
    if (wanted == textInputOn_ && (!wanted || responder.get() == textInputResponder_)) return;
    textInputOn_ = wanted;
    textInputResponder_ = wanted ? responder.get() : nullptr;
    if (!wanted) {
        SDL_StopTextInput();
        return;
    }
    // The input method's candidate window opens by the field being typed into.
    if (auto view = std::dynamic_pointer_cast<UIView>(responder)) {
        const CGRect r = UIDriver::visibleScreenRect(*view);
        if (!CGRectIsNull(r)) {
            const double s = input_.windowScale();
            SDL_Rect rect{static_cast<int>(r.origin.x * s), static_cast<int>(r.origin.y * s),
                          static_cast<int>(r.size.width * s), static_cast<int>(r.size.height * s)};
            SDL_SetTextInputRect(&rect);
        }
    }
    SDL_StartTextInput();
}

void SdlHost::run() {
    if (!window_) return;
    auto loop = NSRunLoop::mainRunLoop();
    const std::uint32_t wake = wakeEvent_;
    loop->setWakeUpHandler([wake] {
        SDL_Event e{};
        e.type = wake;
        SDL_PushEvent(&e);
    });
    FramePacer pacer;
    double shownMinute = std::floor(Clock::wallTime() / 60);
    bool quit = false;
    while (!quit && !stopRequested_) {
        // Frames keep real time; the run loop's and the input's deadlines are on the app's
        // clock, which is the real one too unless a test put a virtual one in.
        const double now = realSeconds();
        const double clockNow = Clock::monotonicTime();
        std::optional<double> deadline = loop->nextDeadline();
        if (auto input = input_.nextDeadline()) deadline = deadline ? std::min(*deadline, *input) : *input;
        if (deadline) deadline = now + (*deadline - clockNow);
        // The status bar's clock turns over.
        const double clockTurn = now + secondsUntilStatusBarChanges();
        deadline = deadline ? std::min(*deadline, clockTurn) : clockTurn;
        const double wait = pacer.waitAt(now, screenHasRunningAnimations(), deadline);

        SDL_Event event;
        int got;
        if (wait == 0) {
            got = SDL_PollEvent(&event);
        } else if (std::isinf(wait)) {
            got = SDL_WaitEvent(&event);
        } else {
            got = SDL_WaitEventTimeout(&event, static_cast<int>(std::ceil(wait * 1000)));
        }
        while (got) {
            if (event.type != wake) {
                if (event.type == SDL_WINDOWEVENT) noteWindowEvent(event.window.event);
                const auto outcome = input_.handle(event);
                if (outcome == SdlInput::Outcome::Quit) quit = true;
                if (outcome == SdlInput::Outcome::Handled) pacer.invalidate();
            }
            got = SDL_PollEvent(&event);
        }
        if (input_.tick(Clock::monotonicTime())) pacer.invalidate();
        if (loop->runMode(loop->currentMode(), NSDate::distantPast())) pacer.invalidate();
        if (viewCommitRequested()) pacer.invalidate();
        if (const auto minute = std::floor(Clock::wallTime() / 60); minute != shownMinute) {
            shownMinute = minute;
            pacer.invalidate();  // the status bar's time
        }
        updateTextInput();

        if (pacer.frameDue(realSeconds(), screenHasRunningAnimations())) {
            drawFrame();
            if (frameLimit_ > 0 && frames_ >= frameLimit_) quit = true;
        }
    }
    // State is saved as on backgrounding, then the app hears that it ends.
    sendAppEvent(AppEvent::Terminate);
    loop->runReadyWork();
    loop->setWakeUpHandler(nullptr);
}

}  // namespace platform
