/*
 * Drives small view trees with a scripted finger and keyboard and checks what the views, gesture
 * recognisers, text inputs, controllers and application saw of it. A test puts views into the
 * fixture's window, acts through ui and then compares counters, logs or texts; a null error means
 * that the driver could act, not that the app responded, so the two are checked apart. Time is
 * mostly virtual: elapsed() moves only when a driver call moves the clock, which lets tests state
 * exact durations. Lambdas record into locals of the test by reference, so those locals must
 * outlive the views and timers that call them.
 */
#include "platform/host/UIDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"
#include "platform/host/AppEvents.h"
#include "platform/host/TextInput.h"
#include "platform/host/VisibleText.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/ControllerTransitions.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UITabBarController.h"
#include "platform/uikit/controllers/UIViewController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UIControl.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/text/UITextField.h"
#include "platform/uikit/view/UIDevice.h"
#include "platform/uikit/events/UILongPressGestureRecognizer.h"
#include "platform/uikit/events/UIPanGestureRecognizer.h"
#include "platform/uikit/events/UIPinchGestureRecognizer.h"
#include "platform/uikit/events/UISwipeGestureRecognizer.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/view/CAAnimation.h"
#include "tests/support/HostDoubles.h"
#include "tests/support/Sandbox.h"
#include "tests/support/UIDriverTest.h"

namespace {

using platform::SwipeDirection;
using platform::ViewQuery;

using kelotest::CaptionView;
using kelotest::TypingView;

// Adds two view builders to the shared driver fixture, so that a test can place a piece of text or
// a tappable control in one line.
class DriverTest : public kelotest::UIDriverTest {
protected:
    std::shared_ptr<CaptionView> caption(const std::string& text, const CGRect& frame, const UIViewRef& parent = nullptr) {
        auto c = addView<CaptionView>(frame, parent);
        c->caption = text;
        return c;
    }
    // A control that counts its taps, with a caption on it that takes no touches.
    std::shared_ptr<UIControl> button(const std::string& title, const CGRect& frame, int& taps) {
        auto control = addView<UIControl>(frame);
        auto label = caption(title, {0, 0, frame.size.width, frame.size.height}, control);
        // A query by title finds the caption, not the control, and the finger lands on the
        // caption's centre. With interaction off, hit testing passes the caption by and the
        // control under it gets the touch.
        label->setUserInteractionEnabled(false);
        // The counter is held by reference, so the caller's variable must live as long as the
        // control can be tapped.
        control->addAction([&taps](const std::shared_ptr<UIControl>&, const UIEventRef&) { ++taps; },
                           UIControlEventTouchUpInside);
        return control;
    }

    kelotest::HostDoubles doubles;
};

// ---- Finding ---------------------------------------------------------------------------------

TEST_F(DriverTest, FindsVisibleViewsByTextLabelIdentifierAndClassInScreenOrder) {
    // The three are added in an order that differs from their places on the screen, so the
    // expected result can only come from sorting by position and not from the order in the tree.
    auto lower = caption("确定", {20, 300, 100, 30});
    auto upperRight = caption("确定", {200, 100, 100, 30});
    auto upperLeft = caption("确定", {20, 100, 100, 30});
    auto labelled = addView({0, 400, 50, 50});
    labelled->setAccessibilityLabel("头像");
    auto identified = addView({60, 400, 50, 50});
    identified->setAccessibilityIdentifier("avatar");

    EXPECT_EQ(ui.findAll(ViewQuery::text("确定")), (std::vector<UIViewRef>{upperLeft, upperRight, lower}));
    // The index counts from 0: of three matches, 1 is the second, and 3 is past the end and gives
    // nullptr rather than the last one.
    EXPECT_EQ(ui.find(ViewQuery::any("确定", 1)), upperRight);
    EXPECT_EQ(ui.find(ViewQuery::any("确定", 3)), nullptr);
    EXPECT_EQ(ui.find(ViewQuery::any("头像")), labelled);
    EXPECT_EQ(ui.find(ViewQuery::label("头像")), labelled);
    // An accessibility label is not visible text, so the text query misses the view that the two
    // queries above found.
    EXPECT_EQ(ui.find(ViewQuery::text("头像")), nullptr);
    EXPECT_EQ(ui.find(ViewQuery::any("avatar")), identified);
    EXPECT_EQ(ui.find(ViewQuery::identifier("avatar")), identified);
    EXPECT_EQ(ui.findAll(ViewQuery::className("CaptionView")).size(), 3u);

    // The predicate is applied on top of the class name: of the three captions only the one at y
    // 300 passes y > 200.
    ViewQuery bigOnes = ViewQuery::className("CaptionView");
    bigOnes.predicate = [](const UIView& v) { return v.frame().origin.y > 200; };
    EXPECT_EQ(ui.find(bigOnes), lower);
    // The three captions are the views 100 points wide; in screen order they are upper left, upper
    // right and lower, so index 1 is the upper right one.
    const auto wide = ViewQuery::matching([](const UIView& v) { return v.frame().size.width == 100; }, 1);
    EXPECT_EQ(ui.find(wide), upperRight) << "the second wide view in screen order";
    // A predicate has no text to quote, so the message speaks of "a condition" instead of a value.
    EXPECT_EQ(ui.tap(ViewQuery::matching([](const UIView&) { return false; }))->localizedDescription(),
              "no visible view matches a condition");
}

TEST_F(DriverTest, HiddenTransparentClippedAndOffScreenViewsAreNotVisible) {
    // One change to a fresh caption or its parent, and whether the caption still counts as visible
    // afterwards.
    struct Case {
        const char* name;
        std::function<void(CaptionView& view, UIView& parent)> change;
        bool visible;
    };
    // The cases sit on both sides of each limit. Alpha 0.005 is below 0.01 and 0.02 above it; on a
    // screen 375 points wide, a view at x 500 is wholly outside, while one at x 350 and 50 wide
    // keeps 25 points in.
    const std::vector<Case> cases = {
        {"plain", [](CaptionView&, UIView&) {}, true},
        {"hidden", [](CaptionView& v, UIView&) { v.setHidden(true); }, false},
        {"hidden parent", [](CaptionView&, UIView& p) { p.setHidden(true); }, false},
        {"alpha below 0.01", [](CaptionView& v, UIView&) { v.setAlpha(0.005); }, false},
        {"faint but there", [](CaptionView& v, UIView&) { v.setAlpha(0.02); }, true},
        {"clipped away by the parent", [](CaptionView& v, UIView& p) {
             // The parent is 100 high, so a caption at y 120 lies wholly outside it. The next case
             // uses the same frame without clipping and stays visible, which shows that the
             // clipping alone decides.
             p.setClipsToBounds(true);
             v.setFrame({0, 120, 50, 20});
         }, false},
        {"outside a parent that does not clip", [](CaptionView& v, UIView&) { v.setFrame({0, 120, 50, 20}); }, true},
        {"off the screen", [](CaptionView& v, UIView&) { v.setFrame({500, 0, 50, 20}); }, false},
        {"half on the screen", [](CaptionView& v, UIView&) { v.setFrame({350, 0, 50, 20}); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = addView({0, 0, 100, 100});
        auto view = caption("标题", {0, 0, 50, 20}, parent);
        c.change(*view, *parent);
        EXPECT_EQ(ui.find(ViewQuery::text("标题")) != nullptr, c.visible);
        EXPECT_EQ(ui.visibleTexts().size(), c.visible ? 1u : 0u);
        // Asking for hidden views as well finds the caption in every case, so a miss above comes
        // from the visibility rules and not from a view that was never in the tree.
        ViewQuery all = ViewQuery::text("标题");
        all.includeHidden = true;
        EXPECT_EQ(ui.find(all), view) << "found when hidden ones are asked for";
        // Takes the caption away with its parent; otherwise the next case would count this one's
        // text too.
        parent->removeFromSuperview();
    }
}

TEST_F(DriverTest, VisibleTextsReadTopToBottomThenLeftToRightAcrossWindows) {
    caption("下", {10, 200, 50, 20});
    caption("右", {200, 50, 50, 20});
    caption("左", {10, 50, 50, 20});
    caption("", {10, 10, 50, 20});  // shows nothing
    // A second window above the first. Its caption lies at y 100 + 10 = 110 on the screen, between
    // the texts at 50 and at 200, so it must be read between them although its window is on top.
    auto dialog = alloc<UIWindow>();
    dialog->initWithFrame({0, 100, 375, 50});
    dialog->setWindowLevel(UIWindowLevelAlert);
    // A UIWindow starts out hidden, and the views of a hidden window are not visible.
    dialog->setHidden(false);
    auto inDialog = alloc<CaptionView>();
    inDialog->initWithFrame({10, 10, 100, 20});
    inDialog->caption = "提示";
    dialog->addSubview(inDialog);
    EXPECT_EQ(ui.visibleTexts(), (std::vector<std::string>{"左", "右", "提示", "下"}));
    EXPECT_EQ(platform::UIDriver::visibleScreenRect(*inDialog), CGRectMake(10, 110, 100, 20));
}

TEST_F(DriverTest, TheTreeDumpShowsClassesFramesTextsAndFlags) {
    auto box = addView({0, 0, 100, 50});
    box->setAccessibilityIdentifier("box");
    auto text = caption("你好", {5, 5, 40, 20}, box);
    text->setHidden(true);
    const std::string dump = ui.tree();
    // Two spaces of indent per level: the window at 0, the box at 2, its caption at 4. Frames are
    // in the parent's coordinates, and a hidden view is still listed, with a flag. The line breaks
    // in the searched text pin down the exact indent and the end of each line.
    EXPECT_NE(dump.find("UIWindow {{0, 0}, {375, 667}}\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\n  UIView {{0, 0}, {100, 50}} id=\"box\"\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\n    CaptionView {{5, 5}, {40, 20}} \"你好\" hidden\n"), std::string::npos) << dump;
}

// ---- Acting ------------------------------------------------------------------------------

TEST_F(DriverTest, TapsGoThroughHitTesting) {
    int taps = 0;
    auto control = button("登录", {50, 100, 200, 44}, taps);
    tap("登录");
    EXPECT_EQ(taps, 1);

    control->setEnabled(false);
    EXPECT_EQ(ui.tap(ViewQuery::any("登录")), nullptr) << "the finger still comes down";
    EXPECT_EQ(taps, 1) << "a disabled control ignores it";
    control->setEnabled(true);

    // Added last and as large as the window, so it lies over the control. Being covered does not
    // make a view invisible to a query: the control is still found, but hit testing gives the
    // touch to the veil.
    auto veil = addView(window->bounds());
    EXPECT_EQ(ui.tap(ViewQuery::any("登录")), nullptr);
    EXPECT_EQ(taps, 1) << "a veil over the control swallows the tap";
    veil->removeFromSuperview();

    auto error = ui.tap(ViewQuery::any("注册"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->localizedDescription(), "no visible view matches \"注册\"");
    // The index in a query counts from 0 while the message counts from 1, so index 1 is reported
    // as "#2", together with the number of views that did match.
    error = ui.tap(ViewQuery::any("登录", 1));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->localizedDescription(), "only 1 visible view matches \"登录\" #2");
}

TEST_F(DriverTest, ButtonsAndLabelsAreFoundByTheirTextsAndTapped) {
    auto phone = addView<UILabel>({20, 40, 200, 30});
    phone->setText("手机号");
    auto bold = addView<UILabel>({20, 80, 200, 30});
    // Text set as an attributed string has to be read just like text set plainly, so the two
    // labels use one way each.
    bold->setAttributedText(NSAttributedString::attributedStringWithString("验证码", {}));
    auto signIn = UIButton::buttonWithType(UIButtonTypeSystem);
    signIn->setFrame({20, 200, 335, 44});
    signIn->setTitle("登录", UIControlStateNormal);
    window->addSubview(signIn);
    int taps = 0;
    signIn->addAction([&](const std::shared_ptr<UIControl>&, const UIEventRef&) { ++taps; }, UIControlEventTouchUpInside);

    EXPECT_EQ(ui.visibleTexts(), (std::vector<std::string>{"手机号", "验证码", "登录"}));
    // The match is the label inside the button. Tapping it still works the button, because the
    // touch goes down at the label's place and hit testing finds the button there.
    EXPECT_EQ(ui.find(ViewQuery::text("登录")), signIn->titleLabel());
    tap("登录");
    EXPECT_EQ(taps, 1);
    signIn->setEnabled(false);
    tap("登录");
    EXPECT_EQ(taps, 1) << "a disabled button ignores the tap";
    signIn->setTitle("", UIControlStateNormal);
    EXPECT_EQ(ui.visibleTexts(), (std::vector<std::string>{"手机号", "验证码"})) << "an empty title shows nothing";
}

TEST_F(DriverTest, TapsReachTheVisiblePartOfAView) {
    int taps = 0;
    // The control spans y 600 to 800 and the screen ends at 667. Its own centre, y 700, is out of
    // reach; the centre of the visible part is at about y 633, and that is where the finger goes
    // down.
    auto control = button("下一步", {100, 600, 200, 200}, taps);  // runs off the bottom
    tap("下一步");
    EXPECT_EQ(taps, 1);
    // From y 700 on nothing of the control is on the screen, so there is no point to touch: the
    // tap gives an error and the count stays at 1.
    control->setFrame({100, 700, 200, 40});
    auto error = ui.tap(control);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(taps, 1);
}

TEST_F(DriverTest, GestureRecognisersSeeTapsPressesDragsAndSwipes) {
    auto pad = addView({0, 100, 375, 400});
    pad->setAccessibilityIdentifier("pad");
    // The recognisers on the pad write into this one list, so it shows which of them claimed a
    // gesture and that the others kept quiet.
    std::vector<std::string> seen;
    auto tapRecognizer = alloc<UITapGestureRecognizer>();
    tapRecognizer->addAction([&](const UIGestureRecognizerRef&) { seen.push_back("tap"); });
    auto press = alloc<UILongPressGestureRecognizer>();
    press->addAction([&](const UIGestureRecognizerRef& r) {
        // A long press reports several states during one touch; taking only the first keeps one
        // press to one entry.
        if (r->state() == UIGestureRecognizerStateBegan) seen.push_back("press");
    });
    auto pan = alloc<UIPanGestureRecognizer>();
    CGPoint moved{};
    pan->addAction([&](const UIGestureRecognizerRef& r) {
        // Overwritten with each report, so after the lift it holds the whole movement, {0, -120}
        // for the drag below.
        moved = pan->translationInView(pad);
        if (r->state() == UIGestureRecognizerStateEnded) seen.push_back("pan");
    });
    pad->addGestureRecognizer(tapRecognizer);
    pad->addGestureRecognizer(press);
    pad->addGestureRecognizer(pan);

    check(ui.tap(ViewQuery::identifier("pad")));
    EXPECT_EQ(seen, (std::vector<std::string>{"tap"}));
    seen.clear();
    // The finger lifts after 0.2 s, before the press recogniser would begin, so the touch counts
    // as a tap instead.
    check(ui.longPress(ViewQuery::identifier("pad"), 0.2));
    EXPECT_EQ(seen, (std::vector<std::string>{"tap"})) << "too short for a long press";
    seen.clear();
    // A second on the clock sets the next touch apart from the one before it.
    advance(1);
    check(ui.longPress(ViewQuery::identifier("pad"), 0.8));
    EXPECT_EQ(seen, (std::vector<std::string>{"press"}));
    seen.clear();
    check(ui.drag(ViewQuery::identifier("pad"), {0, -120}, 0.5));
    EXPECT_EQ(seen, (std::vector<std::string>{"pan"}));
    EXPECT_EQ(moved, (CGPoint{0, -120}));

    // The pan would compete for the same finger movement and could keep the swipe from being
    // recognised, so it goes first.
    pad->removeGestureRecognizer(pan);
    auto swipe = alloc<UISwipeGestureRecognizer>();
    swipe->setDirection(UISwipeGestureRecognizerDirectionLeft);
    swipe->addAction([&](const UIGestureRecognizerRef&) { seen.push_back("swipe left"); });
    pad->addGestureRecognizer(swipe);
    seen.clear();
    advance(1);
    // The wrong direction is tried first: a recogniser that ignored its direction would show up
    // here as an entry.
    check(ui.swipe(pad, SwipeDirection::Right));
    EXPECT_TRUE(seen.empty());
    check(ui.swipe(pad, SwipeDirection::Left));
    EXPECT_EQ(seen, (std::vector<std::string>{"swipe left"}));

    auto pinch = alloc<UIPinchGestureRecognizer>();
    CGFloat scale = 1;
    // The scale counts from the start of each pinch, so the second one reads 0.5 and not 2.5 * 0.5
    // = 1.25.
    pinch->addAction([&](const UIGestureRecognizerRef&) { scale = pinch->scale(); });
    pad->addGestureRecognizer(pinch);
    // Without this a view is given only the first finger, and a pinch needs two.
    pad->setMultipleTouchEnabled(true);
    advance(1);
    check(ui.pinch(pad, 2.5));
    EXPECT_NEAR(scale, 2.5, 1e-9);
    check(ui.pinch(pad, 0.5));
    EXPECT_NEAR(scale, 0.5, 1e-9);
    // Fingers cannot be brought to a scale of zero, so the driver answers with an error instead of
    // touching.
    EXPECT_NE(ui.pinch(pad, 0), nullptr);

    // Two taps in quick succession at one place.
    auto avatar = addView({20, 550, 60, 60});
    int doubles = 0;
    auto twice = alloc<UITapGestureRecognizer>();
    twice->setNumberOfTapsRequired(2);
    twice->addAction([&](const UIGestureRecognizerRef&) { ++doubles; });
    avatar->addGestureRecognizer(twice);
    advance(1);
    check(ui.tap(avatar));
    // The pause ends the chance for a second tap, so the single tap neither fires the recogniser
    // nor counts towards the double tap that follows.
    advance(1);
    EXPECT_EQ(doubles, 0);
    check(ui.doubleTap(avatar));
    EXPECT_EQ(doubles, 1);
}

TEST_F(DriverTest, TypingReachesTheFocusedField) {
    // Typing has no target until something is first responder; this must be an error, not text
    // that is silently lost.
    auto error = ui.type("abc");
    ASSERT_NE(error, nullptr) << "nothing is focused";
    EXPECT_NE(error->localizedDescription().find("not a text input"), std::string::npos);

    auto field = addView<TypingView>({0, 0, 200, 40});
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(ui.firstResponder(), field);
    type("138");
    check(ui.compose("bei"));
    EXPECT_EQ(field->marked, "bei");
    check(ui.commitComposition("北京"));
    check(ui.deleteBackward(2));
    check(ui.pressReturn());
    check(ui.compose({"x", "xi", "xi'z"}, "西站"));
    // This input gets "138" in a single insert. Deleting twice makes two entries, Return arrives
    // as a line break, and the composition given in steps marks each step in turn before its
    // commit.
    EXPECT_EQ(field->log, (std::vector<std::string>{"insert 138", "mark bei", "commit 北京", "delete", "delete",
                                                    "insert \n", "mark x", "mark xi", "mark xi'z", "commit 西站"}));
}

// Allows every edit and records it, so the test sees what the field asks its delegate before it
// changes its text.
class ReturnWatcher : public UITextFieldDelegate {
public:
    int returns = 0;
    std::vector<std::string> replacements;
    std::optional<bool> textFieldShouldReturn(const UITextFieldRef&) override {
        ++returns;
        return true;
    }
    std::optional<bool> textFieldShouldChangeCharactersInRangeReplacementString(const UITextFieldRef&, NSRange,
                                                                                const std::string& string) override {
        replacements.push_back(string);
        return true;
    }
};

TEST_F(DriverTest, TypingGoesThroughTheFieldsEditPipeline) {
    auto phone = addView<UITextField>({20, 100, 335, 40});
    phone->setPlaceholder("请输入手机号");
    auto watcher = std::make_shared<ReturnWatcher>();
    phone->setDelegate(watcher);
    EXPECT_EQ(ui.visibleTexts(), std::vector<std::string>{"请输入手机号"}) << "an empty field shows its placeholder";

    tap("请输入手机号");
    EXPECT_EQ(ui.firstResponder(), phone) << "a tap focuses the field";
    type("13");
    check(ui.compose("bei"));
    // While a composition is open the field has a marked range; the commit replaces the marked
    // text and clears the range.
    EXPECT_TRUE(phone->markedTextRange());
    check(ui.commitComposition("北京"));
    EXPECT_FALSE(phone->markedTextRange());
    check(ui.deleteBackward());
    check(ui.paste("西站"));
    check(ui.pressReturn());
    // "13" and the committed "北京" make "13北京"; deleting one character leaves "13北", and the paste
    // adds "西站". Return adds nothing to the text.
    EXPECT_EQ(phone->text(), "13北西站");
    // The delegate is asked for typed text one character at a time, but for marked text, a commit
    // and a paste as a whole. A deletion is a replacement by an empty string. Return is not in the
    // list: it goes to textFieldShouldReturn.
    EXPECT_EQ(watcher->replacements, (std::vector<std::string>{"1", "3", "bei", "北京", "", "西站"}));
    EXPECT_EQ(watcher->returns, 1);
    EXPECT_EQ(ui.visibleTexts(), std::vector<std::string>{"13北西站"});

    phone->setSecureTextEntry(true);
    // One bullet per character: "13北西站" has five, whatever their length in bytes.
    EXPECT_EQ(ui.visibleTexts(), std::vector<std::string>{"•••••"}) << "a secure field shows bullets";
    phone->resignFirstResponder();
    EXPECT_NE(ui.type("x"), nullptr) << "no field has the keyboard";
}

// ---- Time, device, output ------------------------------------------------------------------

TEST_F(DriverTest, SettleWaitsForFiniteAnimationsWithinItsBound) {
    auto box = addView({0, 0, 50, 50});
    commit();
    bool done = false;
    UIView::animateWithDuration(0.4, [&] { box->setAlpha(0); }, [&](bool) { done = true; });
    EXPECT_TRUE(ui.settle());
    EXPECT_TRUE(done);
    // settle() stops when the last animation ends instead of using up its default bound of 10 s.
    EXPECT_NEAR(elapsed(), 0.4, 0.01);

    auto spin = CABasicAnimation::animationWithKeyPath("transform.rotation.z");
    spin->setToValue(Value(6.28));
    spin->setDuration(1);
    // An infinite repeat count makes an animation that never ends; settling has to leave it out or
    // it could never succeed.
    spin->setRepeatCount(HUGE_VALF);
    box->layer()->addAnimation(spin, "spin");
    UIView::animateWithDuration(3, [&] { box->setAlpha(1); });
    const double before = elapsed();
    EXPECT_FALSE(ui.settle(1)) << "the fade needs 3 s";
    EXPECT_NEAR(elapsed() - before, 1, 0.01);
    // One of the fade's 3 seconds has passed, so 2 are left.
    EXPECT_EQ(ui.stillMoving(), std::vector<std::string>{"\"opacity\" on UIView, 2 s left"}) << "the fade, not the spinner";
    EXPECT_TRUE(ui.settle(5)) << "an endless spinner does not count";
}

// A bound too long to count in clock ticks still waits for the condition, not for nothing.
TEST_F(DriverTest, WaitingForAConditionWithAnUnboundedTimeout) {
    for (double bound : {1e300, HUGE_VAL}) {
        SCOPED_TRACE(bound);
        int asked = 0;
        // The condition holds from the third asking on. A count of exactly 3 shows that the wait
        // asked again after each refusal and stopped as soon as the answer was true.
        EXPECT_TRUE(ui.waitFor([&] { return ++asked >= 3; }, bound));
        EXPECT_EQ(asked, 3);
    }
    int asked = 0;
    // The condition would hold at the third asking, so false shows that the wait gave up before
    // that: a NaN bound counts as no time.
    EXPECT_FALSE(ui.waitFor([&] { return ++asked >= 3; }, std::nan(""))) << "no time to wait";
}

// Following the real clock, a reply that real work hands over a tenth of a second in lands
// before a timer due later, as it would on a phone; wait jumps the clock past the timer at once.
TEST_F(DriverTest, FollowingTheRealClockLetsRealWorkLandBetweenTimers) {
    for (const bool real : {true, false}) {
        SCOPED_TRACE(real ? "realtime" : "wait");
        std::vector<std::string> order;
        // 300 * 1000000 ns is 0.3 s on the clock, which lies inside the step of 0.45 s in both
        // rounds.
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 300 * 1000000LL), dispatch_get_main_queue(), [&] { order.push_back("timer"); });
        // The thread sleeps in real time, whatever the clock does. Following the real clock, the
        // reply comes at about 0.1 s, before the timer at 0.3 s; with advance() the clock passes
        // 0.3 s long before the thread wakes.
        std::thread worker([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the reply's way over the network
            dispatch_async(dispatch_get_main_queue(), [&] { order.push_back("reply"); });
        });
        const double before = elapsed();
        if (real) ui.followRealTime(0.45);
        else ui.advance(0.45);
        // Joining first makes sure that the reply is in the main queue before the queue is run
        // empty, and that the thread is done with the locals it refers to.
        worker.join();
        ui.runUntilIdle();
        EXPECT_NEAR(elapsed() - before, 0.45, 1e-9) << "the clock moved by the step's time, no more";
        EXPECT_EQ(order, real ? (std::vector<std::string>{"reply", "timer"}) : (std::vector<std::string>{"timer", "reply"}));
    }
}

TEST_F(DriverTest, DeviceEventsPostTheApplicationNotificationsInOrder) {
    std::vector<std::string> posted;
    std::vector<std::shared_ptr<NSObject>> tokens;
    for (const char* name : {"UIApplicationWillResignActiveNotification", "UIApplicationDidEnterBackgroundNotification",
                             "UIApplicationWillEnterForegroundNotification", "UIApplicationDidBecomeActiveNotification",
                             "UIApplicationWillTerminateNotification", "UIApplicationDidReceiveMemoryWarningNotification"}) {
        // With no queue given the block runs while the notification is being posted, so the list
        // keeps the order of posting.
        tokens.push_back(NSNotificationCenter::defaultCenter()->addObserverForName(
            name, nullptr, nullptr, [&](const std::shared_ptr<NSNotification>& n) { posted.push_back(n->name()); }));
    }
    launch();
    // Drops whatever the launch itself posted, leaving only the events sent from here on.
    posted.clear();
    ui.background();
    ui.background();  // already there
    ui.foreground();
    ui.memoryWarning();
    platform::sendAppEvent(platform::AppEvent::Terminate);
    // The second background() adds nothing. Terminating an active application first takes it
    // through resigning and the background, so that pair comes a second time before the last
    // notification.
    EXPECT_EQ(posted,
              (std::vector<std::string>{"UIApplicationWillResignActiveNotification", "UIApplicationDidEnterBackgroundNotification",
                                        "UIApplicationWillEnterForegroundNotification", "UIApplicationDidBecomeActiveNotification",
                                        "UIApplicationDidReceiveMemoryWarningNotification",
                                        "UIApplicationWillResignActiveNotification", "UIApplicationDidEnterBackgroundNotification",
                                        "UIApplicationWillTerminateNotification"}));
    EXPECT_EQ(UIApplication::sharedApplication()->applicationState(), UIApplicationStateBackground);
}

TEST_F(DriverTest, DragsAndSwipesScrollAScrollView) {
    auto list = addView<UIScrollView>({0, 0, 375, 667});
    list->setContentSize({375, 5000});
    list->setAccessibilityIdentifier("list");
    // A finger moving up by 200 scrolls the content down by 200. The hold of 0.2 s is over the 0.1
    // s after which a lift carries no velocity, so the offset stays where the drag left it.
    check(ui.drag(ViewQuery::identifier("list"), {0, -200}, 0.5, 0.2));
    EXPECT_FALSE(list->isDecelerating()) << "held still before the lift";
    EXPECT_NEAR(list->contentOffset().y, 200, 1);

    check(ui.swipe(list, SwipeDirection::Up));
    EXPECT_TRUE(list->isDecelerating()) << "a flick keeps the content moving";
    // The offset at the lift; whatever is added to it while settling is the content's own motion,
    // here more than 100 points.
    const double flung = list->contentOffset().y;
    EXPECT_TRUE(ui.settle());
    EXPECT_FALSE(list->isDecelerating());
    EXPECT_GT(list->contentOffset().y, flung + 100);
}

TEST_F(DriverTest, AFlingLiftsTheFingerAtItsVelocity) {
    auto list = addView<UIScrollView>({0, 0, 375, 667});
    list->setContentSize({375, 20000});
    // The distance coasted after the lift grows with the speed the finger had.
    std::vector<double> coasted;
    for (double speed : {600.0, 2400.0}) {
        SCOPED_TRACE(speed);
        // Back to the top and a second of rest, so that both speeds start from the same state.
        list->setContentOffset({0, 0});
        advance(1);
        check(ui.fling(list, {0, -speed}));
        EXPECT_TRUE(list->isDecelerating());
        const double lifted = list->contentOffset().y;
        // The distance is what the speed covers in a tenth of a second: 60 points give or take 12
        // at 600, and 240 give or take 48 at 2400.
        EXPECT_NEAR(lifted, speed * 0.1, speed * 0.02) << "the finger moved at that speed";
        EXPECT_TRUE(ui.settle());
        coasted.push_back(list->contentOffset().y - lifted);
    }
    EXPECT_GT(coasted[0], 0);
    // Four times the speed has to carry the content more than three times as far, which leaves
    // room for the exact deceleration curve.
    EXPECT_GT(coasted[1], 3 * coasted[0]);
    // A velocity that is not a number gives no path for a finger, so it is refused with an error.
    EXPECT_NE(ui.fling(list, {NAN, 0}), nullptr);
}

UIViewControllerRef controller(const std::string& title) {
    auto vc = alloc<UIViewController>();
    vc->init();
    vc->setTitle(title);
    return vc;
}

TEST_F(DriverTest, ControllersOnTopAndGoingBack) {
    EXPECT_EQ(ui.topViewController(), nullptr) << "no root controller";
    auto home = controller("首页");
    auto nav = alloc<UINavigationController>();
    nav->initWithRootViewController(home);
    auto tabs = alloc<UITabBarController>();
    tabs->init();
    // The navigation stack is in the first tab, the one selected at the start, so the way to the
    // top runs through the tab bar and the stack to the home screen.
    tabs->setViewControllers({nav, controller("我的")});
    window->setRootViewController(tabs);
    EXPECT_TRUE(ui.settle());
    EXPECT_EQ(ui.topViewController(), home);
    EXPECT_EQ(ui.visibleTexts().front(), "首页") << "the navigation bar's title";
    EXPECT_FALSE(ui.back()) << "nothing to go back to";

    auto detail = controller("订单详情");
    nav->pushViewController(detail, true);
    // The push is animated, so the transition has to end before the controllers and the stack are
    // compared.
    EXPECT_TRUE(ui.settle());
    EXPECT_EQ(ui.topViewController(), detail);
    EXPECT_EQ(ui.navigationStack(), (std::vector<UIViewControllerRef>{home, detail}));

    auto sheet = controller("选择");
    detail->presentViewController(sheet, false, nullptr);
    EXPECT_TRUE(ui.settle());
    EXPECT_EQ(ui.presented(), sheet);
    EXPECT_EQ(ui.topViewController(), sheet);
    // The stack below holds two controllers and could be popped, but the presented one covers it,
    // so back() answers false and leaves it alone.
    EXPECT_FALSE(ui.back()) << "a presented controller is not popped from under it";
    sheet->dismissViewControllerAnimated(false, nullptr);
    EXPECT_TRUE(ui.settle());
    EXPECT_EQ(ui.presented(), nullptr);

    EXPECT_TRUE(ui.back());
    EXPECT_TRUE(ui.settle());
    EXPECT_EQ(ui.topViewController(), home);
    EXPECT_EQ(ui.navigationStack().size(), 1u);
}

// A screen whose view shows a text (its title shows in the bar as soon as it is on top).
UIViewControllerRef screenShowing(const std::string& title, const std::string& text) {
    auto vc = controller(title);
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectMake(20, 200, 300, 30));
    label->setText(text);
    // Asking for the view loads it, so the label is in place before the screen is ever shown.
    vc->view()->addSubview(label);
    return vc;
}

// A reply landing while a step waits pushes an entry screen, whose own reply puts the order
// screen in its place at once: the wait lets the push play out, so the order screen comes,
// and the clock moves by the transition's time alone.
TEST_F(DriverTest, WaitingLetsATransitionThatAReplyStartedPlayOut) {
    auto home = screenShowing("首页", "首页内容");
    auto nav = alloc<UINavigationController>();
    nav->initWithRootViewController(home);
    window->setRootViewController(nav);
    ASSERT_TRUE(ui.settle());
    auto entry = screenShowing("订单详情", "加载中");
    auto order = screenShowing("行程中", "车主老李");
    // The inner block is queued while the push has only just begun, so the replacement of the
    // stack reaches the navigation controller in the middle of a transition.
    dispatch_async(dispatch_get_main_queue(), [&] {
        nav->pushViewController(entry, true);
        dispatch_async(dispatch_get_main_queue(), [&] { nav->setViewControllers({home, order}, false); });
    });
    const double before = elapsed();
    EXPECT_TRUE(ui.waitFor([&] { return shows("车主老李"); }, 5)) << screenTexts();
    // The 5 seconds are a bound in real time; the clock moves only by the one transition that was
    // under way.
    EXPECT_NEAR(elapsed() - before, platform::kControllerTransitionDuration, 0.01);
    EXPECT_EQ(ui.topViewController(), order);
    EXPECT_FALSE(platform::secondsLeftOfControllerTransitions());
    // Nothing under way: waiting moves no clock.
    const double still = elapsed();
    // The wait uses up its 0.05 real seconds and fails. With no transition to play out, the clock
    // reads exactly the same afterwards, hence the comparison without a tolerance.
    EXPECT_FALSE(ui.waitFor([] { return false; }, 0.05));
    EXPECT_EQ(elapsed(), still);
}

TEST_F(DriverTest, TheKeyboardFrameWhileAFieldHasIt) {
    EXPECT_TRUE(CGRectIsNull(ui.keyboardFrame()));
    auto field = addView<UITextField>({20, 100, 335, 40});
    // The field has neither text nor placeholder, so it is found by its class.
    tap(ViewQuery::className("UITextField"));
    ui.settle();
    // The keyboard is 216 points high and sits at the bottom of the screen, so its top is at 667 -
    // 216 = 451.
    EXPECT_EQ(ui.keyboardFrame(), CGRectMake(0, 667 - 216, 375, 216));
    field->resignFirstResponder();
    // Read without settling in between: the frame is null as soon as the field gives up the
    // keyboard.
    EXPECT_TRUE(CGRectIsNull(ui.keyboardFrame()));
}

TEST_F(DriverTest, ATapOnTheStatusBarScrollsTheListToItsTop) {
    auto list = addView<UIScrollView>({0, 0, 375, 667});
    list->setContentSize({375, 3000});
    list->setContentOffset({0, 800});
    EXPECT_TRUE(ui.tapStatusBar());
    ui.settle();
    EXPECT_EQ(list->contentOffset(), (CGPoint{0, 0}));
    // With a second scroll view on the screen it is no longer clear which one is meant, so the tap
    // moves neither and answers false.
    addView<UIScrollView>({0, 0, 375, 100});
    EXPECT_FALSE(ui.tapStatusBar()) << "two scroll views: none scrolls";
}

TEST_F(DriverTest, TheProximitySensorAndURLsFromOtherApps) {
    auto device = UIDevice::currentDevice();
    // UIDevice reports the proximity state only while monitoring is switched on.
    device->setProximityMonitoringEnabled(true);
    ui.setProximity(true);
    EXPECT_TRUE(device->proximityState());
    ui.setProximity(false);
    EXPECT_FALSE(device->proximityState());
    EXPECT_FALSE(ui.openURLFromApp("kelo://order/1", "com.tencent.xin")) << "no delegate answers";

    struct Opener : UIApplicationDelegate {
        std::vector<std::string> urls;
        std::optional<bool> applicationOpenURLOptions(const UIApplicationRef&, const std::shared_ptr<NSURL>& url,
                                                      const ValueDictionary&) override {
            urls.push_back(url->absoluteString());
            return true;
        }
    };
    auto opener = std::make_shared<Opener>();
    UIApplication::sharedApplication()->setDelegate(opener);
    EXPECT_TRUE(ui.openURLFromApp("kelo://order/1", "com.tencent.xin"));
    // Only one URL is listed, because the first attempt was made before this delegate was set.
    EXPECT_EQ(opener->urls, std::vector<std::string>{"kelo://order/1"});
    EXPECT_FALSE(ui.openURLFromApp("", "")) << "no URL";
}

// The launch is given this class by its name, so the test holds no instance to ask; what was
// chosen goes into a static list instead.
class ShortcutDelegate : public UIResponder, public UIApplicationDelegate {
public:
    static std::vector<std::string>& chosen() {
        static std::vector<std::string> types;
        return types;
    }
    void applicationPerformActionForShortcutItemCompletionHandler(const UIApplicationRef&,
                                                                  const UIApplicationShortcutItemRef& item,
                                                                  std::function<void(bool)> done) override {
        chosen().push_back(item->type());
        // Answers true for one type only, so the result of chooseShortcut() can be told apart from
        // a fixed value.
        done(item->type() == "com.kelorusomi.publish");
    }
};
KELO_CLASS(ShortcutDelegate) {}

TEST_F(DriverTest, ShortcutsLaunchTheAppOrReachItWhileItRuns) {
    // The list is static and outlives a single test, so it is emptied before anything is counted.
    ShortcutDelegate::chosen().clear();
    auto publish = alloc<UIApplicationShortcutItem>();
    publish->initWithType("com.kelorusomi.publish", "发布行程");
    auto other = alloc<UIApplicationShortcutItem>();
    other->initWithType("com.kelorusomi.other", "其他");
    launchWithShortcut(publish, "", "ShortcutDelegate");
    EXPECT_EQ(ShortcutDelegate::chosen(), std::vector<std::string>{"com.kelorusomi.publish"});
    EXPECT_EQ(UIApplication::sharedApplication()->applicationState(), UIApplicationStateActive);
    EXPECT_TRUE(ui.chooseShortcut(publish));
    EXPECT_FALSE(ui.chooseShortcut(other)) << "the delegate's answer";
    EXPECT_FALSE(ui.chooseShortcut(nullptr));
    // One from the launch and two chosen while running make 3; the null item never reached the
    // delegate.
    EXPECT_EQ(ShortcutDelegate::chosen().size(), 3u);
}

class ShakeCatcher : public UIView {
public:
    // A plain UIView refuses to be first responder, and the shake is delivered to the first
    // responder.
    bool canBecomeFirstResponder() const override { return true; }
    // The comparison adds 1 for a shake and 0 for other motions.
    void motionEnded(UIEventSubtype motion, const UIEventRef&) override { shakes += motion == UIEventSubtypeMotionShake; }
    int shakes = 0;
};

TEST_F(DriverTest, AShakeReachesTheFirstResponder) {
    auto catcher = addView<ShakeCatcher>({0, 0, 10, 10});
    catcher->becomeFirstResponder();
    ui.shake();
    EXPECT_EQ(catcher->shakes, 1);
}

TEST_F(DriverTest, ScreenshotsAreWrittenAtTheScreenScale) {
    window->setBackgroundColor(UIColor::whiteColor());
    kelotest::TempDir dir;
    check(ui.screenshot(dir.file("screen.png")));
    auto image = UIImage::imageWithContentsOfFile(dir.file("screen.png"));
    ASSERT_TRUE(image);
    // With no scale given the screen's own is used: 375 points at 2 pixels each are 750. The
    // explicit scale of 1 below gives 375.
    EXPECT_EQ(image->CGImage()->width(), 750);
    check(ui.screenshot(dir.file("small.png"), 1));
    EXPECT_EQ(UIImage::imageWithContentsOfFile(dir.file("small.png"))->CGImage()->width(), 375);
}

}  // namespace

namespace {

// A stop request ends every kind of waiting at once: a step that waits for a view that never
// comes, moves the clock a very long way, or waits for a screen that never settles.
TEST_F(DriverTest, AStopRequestEndsWaitingAtOnce) {
    int ticks = 0;
    bool stop = false;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(1, true, [&](const std::shared_ptr<NSTimer>&) {
        // Ticks come once a second on the clock, so the stop is asked for 5 s into an advance of
        // 100000000 s; returning only at the end would show up as a far higher count.
        if (++ticks == 5) stop = true;  // what a signal handed to the main queue does
    });
    ui.setStopCheck([&] { return stop; });

    ui.advance(100000000);
    EXPECT_EQ(ticks, 5) << "the clock stopped where the stop came";
    // The stop request is still standing, so both calls return at once, and false, since neither
    // the condition nor the settling was reached.
    EXPECT_FALSE(ui.waitFor([] { return false; }, 100000000));
    EXPECT_FALSE(ui.settle(100000000));
    // No further tick means that neither call moved the clock on to the timer's next second.
    EXPECT_EQ(ticks, 5);
    timer->invalidate();
    // The check refers to a local of this test, so it is taken out before that local is gone; the
    // timer is invalidated for the same reason.
    ui.setStopCheck(nullptr);
}

}  // namespace
