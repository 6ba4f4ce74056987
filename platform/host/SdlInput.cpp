/*
 * Turns SDL events into what the app understands: finger touches, text edits and app events. A
 * left-button drag is one finger, a wheel turn is a finger dragged for it, and a wheel turn with
 * Ctrl held is two fingers spreading or closing. Wheel events have no end of their own, so the
 * fingers they put down stay down until tick() finds that the wheel has rested long enough; the
 * host loop must keep calling tick() and wake by nextDeadline(). The outcome of handle() tells
 * that loop whether to quit, draw a new frame or do nothing.
 */
#include "platform/host/SdlInput.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>

#include "platform/foundation/runloop/Clock.h"
#include "platform/host/AppEvents.h"
#include "platform/host/MenuBubble.h"
#include "platform/host/TextInput.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIMenuController.h"
#include "platform/uikit/events/UIPanGestureRecognizer.h"
#include "platform/uikit/events/UIPinchGestureRecognizer.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/ViewCommit.h"

namespace platform {

namespace {

// Whether something under the point would move with a finger dragged across it.
bool draggableAt(CGPoint screenPoint) {
    // Pending view changes are committed first, so the hit test sees the tree as it is now and not
    // as last drawn.
    if (viewCommitRequested()) commitViewTree();
    auto [window, view] = UIWindow::hitTestScreen(screenPoint, nullptr);
    // The recognizer may sit on an ancestor, such as a scrolling container around the view that
    // was hit, so the whole superview chain is searched. With no view hit, the loop never starts
    // and the answer is false.
    for (auto v = view; v; v = v->superview()) {
        for (const auto& recognizer : v->gestureRecognizers()) {
            if (recognizer->isEnabled() && dynamic_cast<UIPanGestureRecognizer*>(recognizer.get())) return true;
        }
    }
    return false;
}

// Same search as draggableAt(), for an enabled pinch recognizer.
bool pinchableAt(CGPoint screenPoint) {
    if (viewCommitRequested()) commitViewTree();
    auto [window, view] = UIWindow::hitTestScreen(screenPoint, nullptr);
    for (auto v = view; v; v = v->superview()) {
        for (const auto& recognizer : v->gestureRecognizers()) {
            if (recognizer->isEnabled() && dynamic_cast<UIPinchGestureRecognizer*>(recognizer.get())) return true;
        }
    }
    return false;
}

}  // namespace

// Ignored does not mean that nothing was noted: a press on the status bar or the menu returns it
// while storing state that the release will use.
SdlInput::Outcome SdlInput::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: return Outcome::Quit;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) return Outcome::Quit;
            // Ctrl let go in another window never reaches this one.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ctrlHeld_ = false;
            // The button's release may go to another window, so the touch is cancelled, not
            // lifted, and does not end as a tap.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && mouse_) {
                fingers_.cancel(*mouse_);
                mouse_.reset();
                return Outcome::Handled;
            }
            // Exposure and the like: the host redraws.
            return Outcome::Handled;
        case SDL_MOUSEBUTTONDOWN: {
            // One press at a time: a second one is dropped until the first is released, so at most
            // one of mouse_, statusBarPress_ and menuPress_ is set.
            if (event.button.button != SDL_BUTTON_LEFT || mouse_ || statusBarPress_ || menuPress_) return Outcome::Ignored;
            const CGPoint p = screenPoint(event.button.x, event.button.y);
            // The status bar and the edit menu take presses on them, as on the phone.
            if (CGRectContainsPoint(UIApplication::sharedApplication()->statusBarFrame(), p)) {
                statusBarPress_ = true;
                return Outcome::Ignored;
            }
            // Only the command's title is kept here; it runs on release.
            if (auto command = menuCommandAt(p)) {
                menuPress_ = *command;
                return Outcome::Ignored;
            }
            mouse_ = fingers_.down(p);
            return Outcome::Handled;
        }
        case SDL_MOUSEMOTION:
            if (!mouse_) return Outcome::Ignored;
            fingers_.move(*mouse_, screenPoint(event.motion.x, event.motion.y));
            return Outcome::Handled;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && menuPress_) {
                // Chosen where it was pressed and released.
                const auto command = std::move(*menuPress_);
                // Moving the title out leaves the optional engaged, so without this reset every
                // later press would be refused.
                menuPress_.reset();
                // A release off the menu gives an empty optional, which differs from any title, so
                // sliding away calls the command off.
                if (menuCommandAt(screenPoint(event.button.x, event.button.y)) != command) return Outcome::Ignored;
                UIMenuController::sharedMenuController()->performCommandWithTitle(command);
                return Outcome::Handled;
            }
            if (event.button.button == SDL_BUTTON_LEFT && statusBarPress_) {
                statusBarPress_ = false;
                return tapStatusBar() ? Outcome::Handled : Outcome::Ignored;
            }
            if (event.button.button != SDL_BUTTON_LEFT || !mouse_) return Outcome::Ignored;
            fingers_.up(*mouse_, screenPoint(event.button.x, event.button.y));
            mouse_.reset();
            return Outcome::Handled;
        case SDL_MOUSEWHEEL: {
            double dx = event.wheel.preciseX, dy = event.wheel.preciseY;
            // SDL negates the amounts when the system flips scrolling; undoing that gives one sign
            // convention below.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dx = -dx, dy = -dy;
            const CGPoint at = screenPoint(event.wheel.mouseX, event.wheel.mouseY);
            // A pinch under way keeps the wheel even after Ctrl is let go, until tick() ends it.
            if (ctrlHeld_ || pinch_) return pinchWheel(at, dy);
            return wheel(at, dx, dy);
        }
        case SDL_TEXTINPUT: {
            auto target = textInputTarget();
            if (!target) return Outcome::Ignored;
            // Text that ends a composition goes in through commitMarkedText(), as the marked text
            // is still in the field.
            if (composing_) {
                composing_ = false;
                target->commitMarkedText(event.text.text);
            } else {
                target->insertText(event.text.text);
            }
            return Outcome::Handled;
        }
        case SDL_TEXTEDITING: {
            auto target = textInputTarget();
            if (!target) return Outcome::Ignored;
            const bool empty = event.edit.text[0] == '\0';
            // An empty edit matters only while composing, where it clears the marked text and ends
            // the composition.
            if (empty && !composing_) return Outcome::Ignored;
            composing_ = !empty;
            target->setMarkedText(event.edit.text);
            return Outcome::Handled;
        }
        case SDL_KEYDOWN:
            noteCtrl(event);
            return key(event);
        case SDL_KEYUP:
            noteCtrl(event);
            return Outcome::Ignored;
        default: return Outcome::Ignored;
    }
}

// Wheel events carry no modifiers: Ctrl is followed through the key events instead.
void SdlInput::noteCtrl(const SDL_Event& event) {
    const SDL_Keycode code = event.key.keysym.sym;
    if (code == SDLK_LCTRL || code == SDLK_RCTRL) {
        ctrlHeld_ = event.type == SDL_KEYDOWN;
    } else {
        // Any other key's modifiers correct the state, for instance when Ctrl was already down as
        // the window gained focus.
        ctrlHeld_ = (event.key.keysym.mod & KMOD_CTRL) != 0;
    }
}

SdlInput::Outcome SdlInput::key(const SDL_Event& event) {
    const SDL_Keycode code = event.key.keysym.sym;
    // Shortcuts are tested before composing_, so they work during a composition too.
    if (event.key.keysym.mod & KMOD_CTRL) {
        switch (code) {
            case SDLK_b: sendAppEvent(AppEvent::Background); return Outcome::Handled;
            case SDLK_f: sendAppEvent(AppEvent::Foreground); return Outcome::Handled;
            case SDLK_m: sendAppEvent(AppEvent::MemoryWarning); return Outcome::Handled;
            case SDLK_s: shakeDevice(); return Outcome::Handled;
            default: return Outcome::Ignored;
        }
    }
    if (composing_) return Outcome::Ignored;  // the input method owns these keys now
    if (code == SDLK_ESCAPE) return goBack() ? Outcome::Handled : Outcome::Ignored;
    // Printable characters arrive as SDL_TEXTINPUT; only keys that produce no such event are
    // handled here.
    if (code != SDLK_BACKSPACE && code != SDLK_RETURN && code != SDLK_KP_ENTER) return Outcome::Ignored;
    auto target = textInputTarget();
    if (!target) return Outcome::Ignored;
    if (code == SDLK_BACKSPACE) {
        target->deleteBackward();
    } else {
        target->insertText("\n");
    }
    return Outcome::Handled;
}

SdlInput::Outcome SdlInput::wheel(CGPoint at, double dx, double dy) {
    if (dx == 0 && dy == 0) return Outcome::Ignored;
    // The view under the pointer is checked only when the finger goes down; later turns continue
    // the same drag wherever the pointer is.
    if (!wheel_) {
        if (mouse_ || !draggableAt(at)) return Outcome::Ignored;
        wheel_ = fingers_.down(at);
        wheelAt_ = at;
    }
    // The finger moves from its own last place, not from the pointer. From (100, 200), a turn of
    // dy = 1 takes it to y = 200 + kWheelStep, pulling the content down.
    wheelAt_ = {wheelAt_.x - dx * kWheelStep, wheelAt_.y + dy * kWheelStep};
    fingers_.move(*wheel_, wheelAt_);
    lastWheel_ = Clock::monotonicTime();
    return Outcome::Handled;
}

SdlInput::Outcome SdlInput::pinchWheel(CGPoint at, double dy) {
    if (dy == 0) return Outcome::Ignored;
    if (!pinch_) {
        if (mouse_ || wheel_ || !pinchableAt(at)) return Outcome::Ignored;
        pinchAt_ = at;
        pinchSpread_ = kPinchStart;
        // Both fingers go down in one call, level with each other and with the pointer midway
        // between them.
        auto f = fingers_.down({{at.x - pinchSpread_ / 2, at.y}, {at.x + pinchSpread_ / 2, at.y}});
        pinch_ = std::make_pair(f[0], f[1]);
    }
    // Scaling by a power makes opposite turns cancel out: dy = 1 then dy = -1 restores the spread
    // unless a limit was hit. The lower limit keeps the fingers from meeting or crossing.
    pinchSpread_ = std::clamp(pinchSpread_ * std::pow(kPinchStep, dy), 10.0, 600.0);
    fingers_.move({{pinch_->first, {pinchAt_.x - pinchSpread_ / 2, pinchAt_.y}},
                   {pinch_->second, {pinchAt_.x + pinchSpread_ / 2, pinchAt_.y}}});
    lastWheel_ = Clock::monotonicTime();
    return Outcome::Handled;
}

bool SdlInput::tick(double now) {
    // `now` must come from Clock::monotonicTime(), like lastWheel_. Reaching the deadline exactly
    // is enough, so a loop woken right at nextDeadline() does not go round again for nothing.
    if ((!wheel_ && !pinch_) || now < lastWheel_ + kWheelRest) return false;
    if (wheel_) fingers_.up(*wheel_);
    if (pinch_) fingers_.up({pinch_->first, pinch_->second});
    wheel_.reset();
    pinch_.reset();
    return true;
}

// Each wheel turn moves this later; with no wheel finger down, input sets no limit on the loop's
// sleep.
std::optional<double> SdlInput::nextDeadline() const {
    if (!wheel_ && !pinch_) return std::nullopt;
    return lastWheel_ + kWheelRest;
}

bool SdlInput::wantsTextInput() const { return textInputTarget() != nullptr; }

}  // namespace platform
