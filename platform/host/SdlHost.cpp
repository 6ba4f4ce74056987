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

}  // namespace

SdlHost::SdlHost() = default;

SdlHost::~SdlHost() {
    NSRunLoop::mainRunLoop()->setWakeUpHandler(nullptr);
    if (canvas_) cairo_surface_destroy(canvas_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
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
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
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

void SdlHost::ensureCanvas(int width, int height) {
    if (canvas_ && canvasWidth_ == width && canvasHeight_ == height) return;
    if (canvas_) cairo_surface_destroy(canvas_);
    if (texture_) SDL_DestroyTexture(texture_);
    // Opaque, as the screen's pictures are (Renderer::screenImage): the same surface kind
    // draws the same pixels, so the window shows what a headless screenshot holds.
    canvas_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    canvasWidth_ = width;
    canvasHeight_ = height;
}

void SdlHost::drawFrame() { drawFrame(nullptr); }

CGImageRef SdlHost::presentFrame() {
    CGImageRef picture;
    drawFrame(&picture);
    return picture;
}

void SdlHost::drawFrame(CGImageRef* readBack) {
    if (!renderer_) return;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return;
    ensureCanvas(w, h);
    if (!texture_ || cairo_surface_status(canvas_) != CAIRO_STATUS_SUCCESS) return;
    // The drawable may have more pixels than the window has units (HiDPI).
    const double scale = w / UIScreen::mainScreen()->bounds().size.width;
    if (auto context = makeSurfaceContext(canvas_, scale)) Renderer::renderScreen(context);
    cairo_surface_flush(canvas_);
    SDL_UpdateTexture(texture_, nullptr, cairo_image_surface_get_data(canvas_), cairo_image_surface_get_stride(canvas_));
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    if (readBack) {
        // What the renderer composed, before it goes to the screen (the buffer is undefined after).
        platform::PixelWords pixels(static_cast<std::size_t>(w) * h);
        if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4) == 0) {
            // The window has no alpha of its own: what it shows is opaque.
            for (auto& p : pixels) p |= 0xff000000u;
            *readBack = std::make_shared<CGImage>(w, h, std::move(pixels), true);
        }
    }
    SDL_RenderPresent(renderer_);
    if (++frames_ == 1 && firstFrame_) firstFrame_();
}

bool SdlHost::serveEvents() {
    if (!window_) return false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            stopRequested_ = true;
        }
    }
    return !stopRequested_;
}

CGImageRef SdlHost::lastFrame() const {
    if (!canvas_ || frames_ == 0) return nullptr;
    const int stride = cairo_image_surface_get_stride(canvas_);
    const unsigned char* data = cairo_image_surface_get_data(canvas_);
    platform::PixelWords pixels(static_cast<std::size_t>(canvasWidth_) * canvasHeight_);
    for (int y = 0; y < canvasHeight_; ++y) {
        std::memcpy(&pixels[static_cast<std::size_t>(y) * canvasWidth_], data + static_cast<std::size_t>(y) * stride,
                    static_cast<std::size_t>(canvasWidth_) * 4);
    }
    return std::make_shared<CGImage>(canvasWidth_, canvasHeight_, std::move(pixels), true);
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
