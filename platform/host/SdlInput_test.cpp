/*
 * Feeds hand-built SDL events to an SdlInput and checks both the outcome it returns and what the
 * app sees of them: touches, gesture callbacks, text edits, navigation or notifications. Small
 * builder functions fill in the fields that one kind of event needs, so no window has to be
 * opened. Views are added to the fixture's window before events are sent, since touches find their
 * view by hit testing. The wheel tests move the clock with advance() and then call tick(), because
 * a rested wheel's finger is lifted by tick(), not by the passing of time alone.
 */
#include "platform/host/SdlInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/host/AppEvents.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/events/UIPanGestureRecognizer.h"
#include "platform/uikit/events/UIPinchGestureRecognizer.h"
#include "platform/uikit/events/UITouch.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "tests/support/HostDoubles.h"
#include "tests/support/UIKitTest.h"

namespace {

using platform::SdlInput;

// Records the touches it hears as "phase x,y" in window points.
class TouchLog : public UIView {
public:
    std::vector<std::string> log;
    void record(const char* phase, const UITouchSet& touches) {
        for (const auto& t : touches) {
            // A null view asks for window coordinates, so an entry does not depend on where the
            // view itself lies.
            const CGPoint p = t->locationInView(nullptr);
            log.push_back(std::string(phase) + " " + platform::formatCGFloat(p.x) + "," + platform::formatCGFloat(p.y));
        }
    }
    void touchesBegan(const UITouchSet& t, const UIEventRef&) override { record("began", t); }
    void touchesMoved(const UITouchSet& t, const UIEventRef&) override { record("moved", t); }
    void touchesEnded(const UITouchSet& t, const UIEventRef&) override { record("ended", t); }
    void touchesCancelled(const UITouchSet& t, const UIEventRef&) override { record("cancelled", t); }
};

// The position is in window coordinates, not screen points: with a window scale of 2, (100, 200)
// means the point (50, 100).
SDL_Event mouseButton(std::uint32_t type, int x, int y, std::uint8_t button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event mouseMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// Window events share the one type SDL_WINDOWEVENT and tell apart what happened in window.event,
// so both fields have to be set.
SDL_Event windowEvent(std::uint8_t which) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    return e;
}

// Carries the pointer's position itself, so no motion event has to come first. The notches are
// given twice, as a precise value and as a whole number cut towards zero: 0.5 would give a y of 0.
SDL_Event wheel(int x, int y, float dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.mouseX = x;
    e.wheel.mouseY = y;
    e.wheel.preciseY = dy;
    e.wheel.y = static_cast<int>(dy);
    return e;
}

// SDL keeps the text of the two event types in different members of the union, so the type decides
// which array is filled. Any type other than SDL_TEXTINPUT is treated as an editing event.
SDL_Event textEvent(std::uint32_t type, const char* text) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_TEXTINPUT) {
        // strncpy pads a short text with zeros, which ends the string; the last byte of the array
        // is never written.
        std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    } else {
        std::strncpy(e.edit.text, text, sizeof e.edit.text - 1);
    }
    return e;
}

// Here mod is the modifier state that comes with the key, so Ctrl with B is one event, SDLK_b with
// KMOD_LCTRL, without a press of Ctrl before it.
SDL_Event keyDown(SDL_Keycode code, std::uint16_t mod = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = code;
    e.key.keysym.mod = mod;
    return e;
}

using SdlInputTest = kelotest::UIKitTest;

TEST_F(SdlInputTest, TheLeftButtonIsOneFingerAtScreenPoints) {
    auto pad = addView<TouchLog>({0, 0, 375, 667});
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        // Both scales use the same view, so the entries of the first round have to go.
        pad->log.clear();
        SdlInput input;
        input.setWindowScale(scale);
        EXPECT_EQ(input.handle(mouseMotion(10, 10)), SdlInput::Outcome::Ignored) << "hovering does nothing";
        EXPECT_EQ(input.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 200)), SdlInput::Outcome::Handled);
        input.handle(mouseMotion(120, 240));
        // Another button pressed in the middle of a drag must neither start a second touch nor
        // disturb the first; the log below has no entry for it.
        EXPECT_EQ(input.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 130, 240, SDL_BUTTON_RIGHT)), SdlInput::Outcome::Ignored);
        input.handle(mouseButton(SDL_MOUSEBUTTONUP, 140, 260));
        auto pt = [&](double x, double y) { return platform::formatCGFloat(x / scale) + "," + platform::formatCGFloat(y / scale); };
        // The release is at a new place with no motion event before it, so a move comes ahead of
        // the end. At scale 2 the entries are 50,100, then 60,120, then 70,130 twice.
        EXPECT_EQ(pad->log, (std::vector<std::string>{"began " + pt(100, 200), "moved " + pt(120, 240),
                                                      "moved " + pt(140, 260), "ended " + pt(140, 260)}));
    }
}

TEST_F(SdlInputTest, LosingFocusCancelsTheFinger) {
    auto pad = addView<TouchLog>({0, 0, 375, 667});
    SdlInput input;
    input.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20));
    EXPECT_EQ(input.handle(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)), SdlInput::Outcome::Handled);
    // The cancelled finger is gone, so the release that follows has nothing to end and the touch
    // does not finish twice.
    EXPECT_EQ(input.handle(mouseButton(SDL_MOUSEBUTTONUP, 10, 20)), SdlInput::Outcome::Ignored);
    EXPECT_EQ(pad->log, (std::vector<std::string>{"began 10,20", "cancelled 10,20"}));
}

TEST_F(SdlInputTest, ClosingTheWindowQuits) {
    SdlInput input;
    // Handling the event only reports Quit; ending the app is left to the caller.
    EXPECT_EQ(input.handle(windowEvent(SDL_WINDOWEVENT_CLOSE)), SdlInput::Outcome::Quit);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(input.handle(quit), SdlInput::Outcome::Quit);
}

TEST_F(SdlInputTest, TheWheelDragsWhatCanBeDraggedUnderThePointer) {
    auto list = addView({0, 0, 375, 300});
    auto plain = addView({0, 300, 375, 300});
    auto pan = alloc<UIPanGestureRecognizer>();
    std::vector<CGPoint> translations;
    std::vector<UIGestureRecognizerState> states;
    // The action captures by reference, so the recogniser and both vectors must outlive the events
    // sent below.
    pan->addAction([&](const UIGestureRecognizerRef& r) {
        translations.push_back(pan->translationInView(list));
        states.push_back(r->state());
    });
    list->addGestureRecognizer(pan);
    (void)plain;

    SdlInput input;
    input.setWindowScale(2);
    // At scale 2 this is 350 points down, in the lower view, which has no pan recogniser.
    EXPECT_EQ(input.handle(wheel(100, 700, -1)), SdlInput::Outcome::Ignored) << "nothing to drag there";
    // No finger went down, so there is nothing to lift later.
    EXPECT_FALSE(input.nextDeadline());

    EXPECT_EQ(input.handle(wheel(100, 200, -1)), SdlInput::Outcome::Handled);  // the content scrolls down
    advance(0.05);
    // Only 0.05 s after the first notch, less than the rest of 0.15 s, so the same finger moves on
    // instead of a new one going down.
    input.handle(wheel(100, 200, -2));
    ASSERT_TRUE(input.nextDeadline());
    // The rest counts from the latest notch, which has only just happened, so the finger stays
    // down.
    EXPECT_FALSE(input.tick(platform::Clock::monotonicTime()));
    advance(SdlInput::kWheelRest);
    EXPECT_TRUE(input.tick(platform::Clock::monotonicTime()));
    EXPECT_FALSE(input.nextDeadline());
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), UIGestureRecognizerStateEnded);
    // One notch and then two make three, at 40 points each: a translation of -120.
    EXPECT_EQ(translations.back(), (CGPoint{0, -3 * SdlInput::kWheelStep}));
    EXPECT_EQ(pan->velocityInView(list), (CGPoint{0, 0})) << "the finger rested before it lifted";
}

TEST_F(SdlInputTest, TheWheelScrollsTheScrollViewUnderThePointer) {
    auto list = addView<UIScrollView>({0, 0, 375, 667});
    list->setContentSize({375, 5000});
    SdlInput input;
    // The notches come 0.03 s apart, so they join into one drag. The finger moves up 120 points,
    // which takes the content offset from 0 to about 120.
    for (int notch = 0; notch < 3; ++notch) {
        input.handle(wheel(100, 300, -1));
        advance(0.03);
    }
    advance(SdlInput::kWheelRest);
    EXPECT_TRUE(input.tick(platform::Clock::monotonicTime()));
    EXPECT_NEAR(list->contentOffset().y, 3 * SdlInput::kWheelStep, 1);
    // A finger that lifted while still moving would leave the list coasting past the dragged
    // distance.
    EXPECT_FALSE(list->isDecelerating());
}

TEST_F(SdlInputTest, AClickOnTheStatusBarScrollsToTheTopInsteadOfTouching) {
    auto list = addView<UIScrollView>({0, 0, 375, 667});
    list->setContentSize({375, 5000});
    list->setContentOffset({0, 900});
    // Lies under the status bar, so a click that fell through to the content would be logged.
    auto pad = addView<TouchLog>({0, 0, 375, 100}, list);
    SdlInput input;
    input.setWindowScale(2);
    input.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 300, 30));  // 15 points down: on the bar
    EXPECT_EQ(input.handle(mouseButton(SDL_MOUSEBUTTONUP, 300, 30)), SdlInput::Outcome::Handled);
    // Gives the scroll to the top time to finish before the offset is read.
    advance(1);
    EXPECT_EQ(list->contentOffset(), (CGPoint{0, 0}));
    EXPECT_TRUE(pad->log.empty()) << "no touch reached the content";
}

TEST_F(SdlInputTest, TypingAndCompositionReachTheFirstResponder) {
    kelotest::HostDoubles doubles;
    SdlInput input;
    EXPECT_FALSE(input.wantsTextInput());
    // Without a first responder there is nobody to type to, so the text is dropped.
    EXPECT_EQ(input.handle(textEvent(SDL_TEXTINPUT, "a")), SdlInput::Outcome::Ignored);

    auto field = addView<kelotest::TypingView>({0, 0, 100, 40});
    field->becomeFirstResponder();
    EXPECT_TRUE(input.wantsTextInput());
    input.handle(textEvent(SDL_TEXTINPUT, "1"));
    input.handle(keyDown(SDLK_BACKSPACE));
    input.handle(textEvent(SDL_TEXTEDITING, "b"));
    input.handle(textEvent(SDL_TEXTEDITING, "bei"));
    // While "bei" is marked, Backspace belongs to the input method, which will send a new editing
    // event. Deleting here too would change the text twice, so the log has no second "delete".
    EXPECT_EQ(input.handle(keyDown(SDLK_BACKSPACE)), SdlInput::Outcome::Ignored) << "the input method's key";
    // The same event type that inserted "1" commits here, because a composition is in progress.
    input.handle(textEvent(SDL_TEXTINPUT, "北"));
    input.handle(textEvent(SDL_TEXTEDITING, "x"));
    input.handle(textEvent(SDL_TEXTEDITING, ""));
    // Return becomes a newline only once no composition is left.
    input.handle(keyDown(SDLK_RETURN));
    EXPECT_EQ(field->log, (std::vector<std::string>{"insert 1", "delete", "mark b", "mark bei", "commit 北", "mark x",
                                                    "mark ", "insert \n"}));
}

TEST_F(SdlInputTest, EscapeGoesBack) {
    auto make = [] {
        auto vc = alloc<UIViewController>();
        vc->init();
        return vc;
    };
    auto root = make(), detail = make();
    auto nav = alloc<UINavigationController>();
    nav->initWithRootViewController(root);
    window->setRootViewController(nav);
    // Pushed without animation, so the detail is on top by the time Escape arrives.
    nav->pushViewController(detail, false);
    SdlInput input;
    EXPECT_EQ(input.handle(keyDown(SDLK_ESCAPE)), SdlInput::Outcome::Handled);
    // Lets the way back finish before the stack is read.
    advance(1);
    EXPECT_EQ(nav->viewControllers(), std::vector<UIViewControllerRef>{root});
    EXPECT_EQ(input.handle(keyDown(SDLK_ESCAPE)), SdlInput::Outcome::Ignored) << "nothing left to go back to";
}

TEST_F(SdlInputTest, ControlKeysDriveTheDevice) {
    std::vector<std::string> posted;
    std::vector<std::shared_ptr<NSObject>> tokens;
    for (const char* name : {"UIApplicationDidEnterBackgroundNotification", "UIApplicationDidBecomeActiveNotification",
                             "UIApplicationDidReceiveMemoryWarningNotification"}) {
        // With no sender given, posts from any object count. With no queue, the block runs during
        // the post, so the names are complete once handle() returns.
        tokens.push_back(NSNotificationCenter::defaultCenter()->addObserverForName(
            name, nullptr, nullptr, [&](const std::shared_ptr<NSNotification>& n) { posted.push_back(n->name()); }));
    }
    SdlInput input;
    EXPECT_EQ(input.handle(keyDown(SDLK_b)), SdlInput::Outcome::Ignored) << "plain letters are typing";
    input.handle(keyDown(SDLK_b, KMOD_LCTRL));
    // The right Ctrl key here and the left one in the other calls: either will do.
    input.handle(keyDown(SDLK_f, KMOD_RCTRL));
    input.handle(keyDown(SDLK_m, KMOD_LCTRL));
    EXPECT_EQ(posted, (std::vector<std::string>{"UIApplicationDidEnterBackgroundNotification",
                                                "UIApplicationDidBecomeActiveNotification",
                                                "UIApplicationDidReceiveMemoryWarningNotification"}));
}

}  // namespace

namespace {

TEST_F(SdlInputTest, CtrlWithTheWheelPinchesWhatCanBePinchedUnderThePointer) {
    auto map = addView({0, 0, 375, 400});
    auto pinch = alloc<UIPinchGestureRecognizer>();
    std::vector<double> scales;
    std::vector<UIGestureRecognizerState> states;
    pinch->addAction([&](const UIGestureRecognizerRef& r) {
        scales.push_back(pinch->scale());
        states.push_back(r->state());
    });
    map->addGestureRecognizer(pinch);
    SdlInput input;
    // SDL's wheel event carries no modifier state, so the held key has to be remembered from its
    // own key event.
    input.handle(keyDown(SDLK_LCTRL, KMOD_LCTRL));
    EXPECT_EQ(input.handle(wheel(100, 1000, 1)), SdlInput::Outcome::Ignored) << "nothing to pinch there";
    for (int notch = 0; notch < 3; ++notch) {
        EXPECT_EQ(input.handle(wheel(180, 200, 1)), SdlInput::Outcome::Handled);
        advance(0.03);
    }
    advance(SdlInput::kWheelRest);
    EXPECT_TRUE(input.tick(platform::Clock::monotonicTime()));
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), UIGestureRecognizerStateEnded);
    // Each notch multiplies the spread by 1.1: 100 points become 110, 121 and 133.1, a scale of
    // 1.331.
    EXPECT_NEAR(scales.back(), std::pow(SdlInput::kPinchStep, 3), 1e-9);

    // Let go of Ctrl, or lose the window with it held: the wheel is a wheel again.
    auto released = keyDown(SDLK_LCTRL);
    released.type = SDL_KEYUP;
    for (const SDL_Event& end : {released, windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}) {
        // Ctrl is pressed anew in each round, since the round before ended with it let go.
        input.handle(keyDown(SDLK_RCTRL, KMOD_RCTRL));
        input.handle(end);
        // The map has no pan recogniser, so a plain wheel does nothing to it; one more recorded
        // state would mean that the wheel still pinched.
        const auto pinches = states.size();
        input.handle(wheel(180, 200, 1));
        advance(SdlInput::kWheelRest);
        input.tick(platform::Clock::monotonicTime());
        EXPECT_EQ(states.size(), pinches);
    }
}

}  // namespace
