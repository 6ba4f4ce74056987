// The keyboard: notifications in order with their user info and timing on the clock, for focus,
// focus moves, resignation, endEditing, custom input views and accessories.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/uikit/text/UITextField.h"
#include "platform/uikit/text/UITextView.h"
#include "platform/uikit/view/NSValue.h"
#include "tests/support/UIKitTest.h"

namespace {

// One notification as it arrived: at is the test clock's elapsed time, and the other values come
// from its user info.
struct Posted {
    std::string name;
    double at;
    CGRect begin;
    CGRect end;
    double duration;
    long curve;
};

// Logs the six keyboard notifications in the order they are posted and provides two plain text
// fields to move focus between. Tests clear the log between phases and compare what the next step
// adds.
class KeyboardTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        for (const char* name : {UIKeyboardWillShowNotification, UIKeyboardDidShowNotification,
                                 UIKeyboardWillHideNotification, UIKeyboardDidHideNotification,
                                 UIKeyboardWillChangeFrameNotification, UIKeyboardDidChangeFrameNotification}) {
            // The block captures this and the default centre outlives the fixture, so the token is
            // kept for TearDown to remove.
            tokens.push_back(NSNotificationCenter::defaultCenter()->addObserverForName(
                name, nullptr, nullptr, [this](const std::shared_ptr<NSNotification>& n) {
                    const ValueDictionary& info = n->userInfo();
                    log.push_back({n->name(), elapsed(),
                                   info[UIKeyboardFrameBeginUserInfoKey].object<NSValue>()->CGRectValue(),
                                   info[UIKeyboardFrameEndUserInfoKey].object<NSValue>()->CGRectValue(),
                                   info[UIKeyboardAnimationDurationUserInfoKey].doubleValue(),
                                   static_cast<long>(info[UIKeyboardAnimationCurveUserInfoKey].integerValue())});
                }));
        }
        a = addView<UITextField>(CGRectMake(10, 100, 200, 30));
        b = addView<UITextField>(CGRectMake(10, 150, 200, 30));
    }
    void TearDown() override {
        // Done before the base class tears down, so a notification posted during that no longer
        // reaches the log.
        for (const auto& t : tokens) NSNotificationCenter::defaultCenter()->removeObserver(t.get());
        UIKitTest::TearDown();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& p : log) out.push_back(p.name);
        return out;
    }
    platform::KeyboardController& keyboard() { return *platform::KeyboardController::shared(); }

    std::vector<std::shared_ptr<NSObject>> tokens;
    std::vector<Posted> log;
    std::shared_ptr<UITextField> a;
    std::shared_ptr<UITextField> b;
};

// Frames for a 375 by 667 screen and a 216-point keyboard. Shown, the top edge is at 667 - 216 =
// 451; hidden, it sits on the bottom edge at 667 with the size unchanged.
const CGRect kShown = CGRectMake(0, 451, 375, 216);
const CGRect kHidden = CGRectMake(0, 667, 375, 216);

TEST_F(KeyboardTest, FocusShowsAndResignationHidesWithTheDidNotificationsAQuarterSecondLater) {
    ASSERT_TRUE(a->becomeFirstResponder());
    EXPECT_EQ(names(), (std::vector<std::string>{UIKeyboardWillChangeFrameNotification, UIKeyboardWillShowNotification}));
    // 0.24 s falls just short of the 0.25 s slide and the next 0.01 s completes it, so the two
    // checks pin the delay from both sides.
    advance(0.24);
    EXPECT_EQ(log.size(), 2u);
    advance(0.01);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2].name, UIKeyboardDidShowNotification);
    EXPECT_EQ(log[3].name, UIKeyboardDidChangeFrameNotification);
    // The did pair carries the same rects as the will pair, because schedule stores them with the
    // transition instead of reading the frame again.
    for (const auto& p : log) {
        EXPECT_EQ(p.begin, kHidden);
        EXPECT_EQ(p.end, kShown);
        EXPECT_DOUBLE_EQ(p.duration, 0.25);
        EXPECT_EQ(p.curve, 7);
    }
    EXPECT_DOUBLE_EQ(log[2].at - log[0].at, 0.25);
    EXPECT_TRUE(keyboard().isVisible());
    EXPECT_EQ(keyboard().frame(), kShown);
    EXPECT_EQ(keyboard().inputResponder(), a);
    EXPECT_EQ(keyboard().visibleInputView(), nullptr);  // the system keyboard

    log.clear();
    ASSERT_TRUE(a->resignFirstResponder());
    EXPECT_EQ(names(), (std::vector<std::string>{UIKeyboardWillChangeFrameNotification, UIKeyboardWillHideNotification}));
    advance(0.25);
    EXPECT_EQ(names(), (std::vector<std::string>{UIKeyboardWillChangeFrameNotification, UIKeyboardWillHideNotification,
                                                 UIKeyboardDidHideNotification, UIKeyboardDidChangeFrameNotification}));
    EXPECT_EQ(log[1].begin, kShown);
    EXPECT_EQ(log[1].end, kHidden);
    EXPECT_FALSE(keyboard().isVisible());
    // flushPending hides the window right before it posts the did pair, so this holds after the
    // quarter second and not yet at the resignation.
    EXPECT_TRUE(keyboard().keyboardWindow()->isHidden());
}

// Covers three cases in a row: focus moving at the same height, focus moving to a field with an
// accessory, and the accessory removed in place.
TEST_F(KeyboardTest, MovingFocusPostsOnlyAFrameChangeWhenTheHeightChanges) {
    ASSERT_TRUE(a->becomeFirstResponder());
    // Lets the first show finish before the log is cleared. Otherwise the focus move would flush
    // the waiting did pair into the log and it would not be empty.
    advance(1);
    log.clear();
    ASSERT_TRUE(b->becomeFirstResponder());
    advance(1);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(keyboard().isVisible());

    auto bar = alloc<UIView>();
    bar->initWithFrame(CGRectMake(0, 0, 375, 44));
    a->setInputAccessoryView(bar);
    ASSERT_TRUE(a->becomeFirstResponder());
    EXPECT_EQ(names(), std::vector<std::string>{UIKeyboardWillChangeFrameNotification});
    EXPECT_EQ(log[0].begin, kShown);
    // 216 points plus the 44-point bar make 260, and 667 - 260 = 407.
    EXPECT_EQ(log[0].end, CGRectMake(0, 407, 375, 260));
    advance(0.25);
    EXPECT_EQ(names(), (std::vector<std::string>{UIKeyboardWillChangeFrameNotification,
                                                 UIKeyboardDidChangeFrameNotification}));
    EXPECT_EQ(keyboard().visibleAccessoryView(), bar);
    EXPECT_EQ(bar->window(), keyboard().keyboardWindow());
    EXPECT_EQ(bar->frame(), CGRectMake(0, 0, 375, 44));

    // The accessory goes away in place: the keyboard shrinks back.
    log.clear();
    a->setInputAccessoryView(nullptr);
    a->reloadInputViews();
    // The clock has not moved since the reload, so the did-notification is still waiting and the
    // log holds one entry.
    ASSERT_EQ(names(), std::vector<std::string>{UIKeyboardWillChangeFrameNotification});
    EXPECT_EQ(log[0].end, kShown);
}

TEST_F(KeyboardTest, EndEditingOnTheWindowHidesTheKeyboard) {
    ASSERT_TRUE(a->becomeFirstResponder());
    advance(1);
    log.clear();
    EXPECT_TRUE(window->endEditing(true));
    // Checked without advancing the clock, so the did pair is not expected yet.
    EXPECT_EQ(names(), (std::vector<std::string>{UIKeyboardWillChangeFrameNotification, UIKeyboardWillHideNotification}));
    EXPECT_EQ(UIResponder::currentFirstResponder(), nullptr);
}

TEST_F(KeyboardTest, CustomInputViewShowsInTheKeyboardWindowWhileItsFieldEdits) {
    auto sheet = alloc<UIView>();
    sheet->initWithFrame(CGRectMake(0, 0, 375, 260));
    b->setInputView(sheet);
    b->setHidden(true);  // a hidden field that only brings up its sheet
    ASSERT_TRUE(b->becomeFirstResponder());
    // log[1] is the will-show entry. The sheet's own height counts here, not the one in the
    // settings: 667 - 260 = 407.
    EXPECT_EQ(log[1].end, CGRectMake(0, 407, 375, 260));
    EXPECT_EQ(keyboard().visibleInputView(), sheet);
    EXPECT_EQ(sheet->window(), keyboard().keyboardWindow());
    // The frame reads as the end of the slide from its start, as an animated UIKit view's does.
    EXPECT_EQ(keyboard().keyboardWindow()->frame(), CGRectMake(0, 407, 375, 260));

    // Focus moves to a plain field: the sheet gives way to the system keyboard.
    advance(1);
    log.clear();
    ASSERT_TRUE(a->becomeFirstResponder());
    // Going from 260 to 216 points is a resize of a keyboard that stays up, so no hide or show is
    // posted.
    EXPECT_EQ(names(), std::vector<std::string>{UIKeyboardWillChangeFrameNotification});
    EXPECT_EQ(log[0].end, kShown);
    EXPECT_EQ(keyboard().visibleInputView(), nullptr);
    // installViews takes the sheet out during the focus change itself, without waiting for the
    // slide to end.
    EXPECT_EQ(sheet->superview(), nullptr);

    ASSERT_TRUE(a->resignFirstResponder());
    advance(0.25);
    EXPECT_EQ(keyboard().visibleInputView(), nullptr);
}

// Resigning at 0.1 s cuts into the slide in. hide first flushes the show's did pair and then posts
// its own will pair.
TEST_F(KeyboardTest, AnInterruptedTransitionPostsItsDidNotificationsFirst) {
    ASSERT_TRUE(a->becomeFirstResponder());
    advance(0.1);
    ASSERT_TRUE(a->resignFirstResponder());
    EXPECT_EQ(names(), (std::vector<std::string>{UIKeyboardWillChangeFrameNotification, UIKeyboardWillShowNotification,
                                                 UIKeyboardDidShowNotification, UIKeyboardDidChangeFrameNotification,
                                                 UIKeyboardWillChangeFrameNotification, UIKeyboardWillHideNotification}));
    advance(1);
    // Four entries from the show and four from the hide. The show's own timer, due at 0.25 s, must
    // add none.
    EXPECT_EQ(log.size(), 8u);
    // log[4] is the hide's first entry at 0.1 s, so the last did is due at 0.35 s. Had the show's
    // timer released the hide's pair at 0.25 s, the difference would be 0.15.
    EXPECT_DOUBLE_EQ(log.back().at - log[4].at, 0.25);
}

// show reads the setting at the time of the call, so a change made before focusing applies: 667 -
// 253 = 414.
TEST_F(KeyboardTest, HeightComesFromTheSettings) {
    platform::settings().keyboardHeight = 253;
    ASSERT_TRUE(a->becomeFirstResponder());
    EXPECT_EQ(log[0].end, CGRectMake(0, 414, 375, 253));
}

TEST_F(KeyboardTest, TypingNeedsATextInputAsFirstResponder) {
    // typeText stops at its first check, while pressReturn passes over its disabled test and gets
    // the false from withInput.
    EXPECT_FALSE(keyboard().typeText("abc"));
    EXPECT_FALSE(keyboard().pressReturn());
    ASSERT_TRUE(a->becomeFirstResponder());
    EXPECT_TRUE(keyboard().typeText("abc"));
    EXPECT_EQ(a->text(), "abc");
    // A text view that cannot be edited takes no keys.
    auto view = addView<UITextView>(CGRectMake(0, 300, 375, 100));
    view->setEditable(false);
    EXPECT_FALSE(view->becomeFirstResponder());
}

TEST_F(KeyboardTest, AnAutomaticReturnKeyIsDisabledWhileTheInputIsEmpty) {
    // Counts the field's end-on-exit events, which tells whether the return key reached it. For
    // the text view the newline in its text tells the same.
    int exits = 0;
    a->addAction([&](const std::shared_ptr<UIControl>&, const UIEventRef&) { ++exits; },
                 UIControlEventEditingDidEndOnExit);
    auto view = addView<UITextView>(CGRectMake(0, 300, 375, 100));
    for (UITextInput* input : std::vector<UITextInput*>{a.get(), view.get()}) input->setEnablesReturnKeyAutomatically(true);

    ASSERT_TRUE(a->becomeFirstResponder());
    EXPECT_FALSE(a->isReturnKeyEnabled());
    EXPECT_FALSE(keyboard().pressReturn());
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(a->isFirstResponder());
    keyboard().typeText("x");
    EXPECT_TRUE(a->isReturnKeyEnabled());
    EXPECT_TRUE(keyboard().pressReturn());
    EXPECT_EQ(exits, 1);

    ASSERT_TRUE(view->becomeFirstResponder());
    EXPECT_FALSE(keyboard().pressReturn());
    EXPECT_EQ(view->text(), "");
    keyboard().typeText("y");
    EXPECT_TRUE(keyboard().pressReturn());
    EXPECT_EQ(view->text(), "y\n");
    // Deleting back to empty disables it again.
    keyboard().deleteBackward(2);
    // The two deletions removed the newline and the "y", so return is refused again and must not
    // add a newline.
    EXPECT_FALSE(keyboard().pressReturn());
    EXPECT_EQ(view->text(), "");
}

// Needs no fixture, since the rows and titles depend on nothing but the two arguments.
TEST(KeyboardKeys, EachKeyboardTypeShowsItsOwnKeysAndTheReturnKeysTitle) {
    using Rows = std::vector<std::vector<std::string>>;
    struct Case {
        UIKeyboardType type;
        UIReturnKeyType returnKey;
        std::vector<std::string> firstRow;
        std::vector<std::string> lastRow;
    };
    // The number pad is paired with a search return key to show that the pads drop it: no title
    // for it appears in the expected row.
    const std::vector<Case> cases = {
        {UIKeyboardTypeDefault, UIReturnKeyDefault, {"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"},
         {"123", "中", "空格", "换行"}},
        {UIKeyboardTypeASCIICapable, UIReturnKeyDone, {"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"},
         {"123", "🌐", "空格", "完成"}},
        {UIKeyboardTypeNumberPad, UIReturnKeySearch, {"1", "2", "3"}, {"", "0", "删除"}},
        {UIKeyboardTypeDecimalPad, UIReturnKeyDefault, {"1", "2", "3"}, {".", "0", "删除"}},
        {UIKeyboardTypePhonePad, UIReturnKeyDefault, {"1", "2", "3"}, {"+*#", "0", "删除"}},
        {UIKeyboardTypeNumbersAndPunctuation, UIReturnKeyNext, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"},
         {"ABC", "中", "空格", "下一项"}},
        {UIKeyboardTypeURL, UIReturnKeyGo, {"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"},
         {"123", "中", ".", "/", ".com", "前往"}},
        {UIKeyboardTypeEmailAddress, UIReturnKeySend, {"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"},
         {"123", "中", "空格", "@", ".", "发送"}},
    };
    for (const Case& c : cases) {
        // Adds the type's number to a failure message, as the same checks run for each case.
        SCOPED_TRACE(static_cast<int>(c.type));
        const Rows rows = platform::keyboardRows(c.type, c.returnKey);
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows.front(), c.firstRow);
        EXPECT_EQ(rows.back(), c.lastRow);
    }
    // Every return key type has a title of its own.
    std::set<std::string> titles;
    // Walks the enum by value, so the count below needs the types numbered without gaps from 0.
    for (int t = UIReturnKeyDefault; t <= UIReturnKeyContinue; ++t) {
        titles.insert(platform::returnKeyTitle(static_cast<UIReturnKeyType>(t)));
    }
    // The set drops duplicates, so two equal titles would make it smaller. A type without a case
    // in returnKeyTitle falls back to the default's "换行" and is caught the same way.
    EXPECT_EQ(titles.size(), static_cast<std::size_t>(UIReturnKeyContinue + 1));
}

// No field takes focus here: the language belongs to the controller, and the field's input mode
// reflects it.
TEST_F(KeyboardTest, InputLanguageSwitchIsAnnounced) {
    int changes = 0;
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
        UITextInputCurrentInputModeDidChangeNotification, nullptr, nullptr, [&](const auto&) { ++changes; });
    EXPECT_EQ(a->textInputMode()->primaryLanguage(), "zh-Hans");
    keyboard().setInputLanguage("emoji");
    EXPECT_EQ(a->textInputMode()->primaryLanguage(), "emoji");
    // Setting the same language again returns before posting, so the count stays at 1.
    keyboard().setInputLanguage("emoji");
    EXPECT_EQ(changes, 1);
    // The block refers to the local counter, so the observer has to go before the test returns.
    NSNotificationCenter::defaultCenter()->removeObserver(token.get());
}

}  // namespace
