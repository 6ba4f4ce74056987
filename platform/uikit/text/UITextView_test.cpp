// Text views: the return key as "\n" through the delegate, the order of the change callbacks,
// links that the delegate lets open or not, the fitted size with its insets, scrolling to a range.

#include "platform/uikit/text/UITextView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/net/NSURL.h"
#include "platform/graphics/CGImage.h"
#include "platform/foundation/text/UTF16.h"
#include "platform/graphics/text/NSLayoutManager.h"
#include "platform/graphics/text/NSTextStorage.h"
#include "platform/graphics/text/TextLayout.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/uikit/view/URLOpening.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/NotificationRecorder.h"
#include "tests/support/UIKitTest.h"

namespace {

// Records what the text view tells its delegate. Editing and selection callbacks share one list so
// that their order can be compared, while scroll offsets and link questions have lists of their
// own and don't disturb those comparisons.
class ViewDelegate : public NSObject, public UITextViewDelegate {
public:
    std::vector<std::string> calls;
    std::vector<std::pair<NSRange, std::string>> asks;
    bool resignOnReturn = false;
    // Handed back as the answer to a link question. An empty value means the delegate gives no
    // answer, which is a different case from false.
    std::optional<bool> allowURL;
    std::vector<std::string> urlsAsked;
    std::vector<CGFloat> scrolls;

    // The question is recorded before it is decided, so a refused return key still shows up in
    // asks. With resignOnReturn set, the view loses first responder while it is still waiting for
    // the answer.
    std::optional<bool> textViewShouldChangeTextInRangeReplacementText(const UITextViewRef& view, NSRange range,
                                                                      const std::string& text) override {
        calls.push_back("shouldChange");
        asks.emplace_back(range, text);
        if (text == "\n" && resignOnReturn) {
            view->resignFirstResponder();
            return false;
        }
        return true;
    }
    void textViewDidChange(const UITextViewRef& view) override {
        calls.push_back("didChange");
        // Read inside the callback, because an offset read after typing could not tell whether the
        // scroll came before or after didChange.
        offsetAtDidChange = view->contentOffset().y;
    }
    void scrollViewDidScroll(const UIScrollViewRef& view) override { scrolls.push_back(view->contentOffset().y); }
    // Starts at -1, which differs from the offsets of 0 or more that the tests expect, so a
    // callback that never ran can't pass for one that saw the top.
    CGFloat offsetAtDidChange = -1;
    void textViewDidChangeSelection(const UITextViewRef&) override { calls.push_back("didChangeSelection"); }
    void textViewDidBeginEditing(const UITextViewRef&) override { calls.push_back("didBegin"); }
    void textViewDidEndEditing(const UITextViewRef&) override { calls.push_back("didEnd"); }
    std::optional<bool> textViewShouldInteractWithURLInRange(const UITextViewRef&, const std::shared_ptr<NSURL>& url,
                                                            NSRange) override {
        urlsAsked.push_back(url->absoluteString());
        return allowURL;
    }
};

// Gives each test a fresh view of 375 by 100 points with a recording delegate. The view's top is
// at y 100, so a touch at window y 150 falls 50 points below the top of the view.
class TextViewTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        view = addView<UITextView>(CGRectMake(0, 100, 375, 100));
        delegate = alloc<ViewDelegate>();
        view->setDelegate(delegate);
    }
    platform::KeyboardController& keyboard() { return *platform::KeyboardController::shared(); }
    // A read-only text with a telephone link; where to tap on the link.
    CGPoint showLink() {
        auto text = alloc<NSMutableAttributedString>("拨打 400-820-8820 咨询", view->typingAttributes());
        // Offsets count UTF-16 units: two characters and a space take 0 to 2, and the twelve
        // characters of the number take 3 to 14.
        text->addAttribute(NSLinkAttributeName, "tel:4008208820", NSMakeRange(3, 12));
        view->setAttributedText(text);
        view->setEditable(false);
        auto layout = view->layoutManager()->layout();
        EXPECT_TRUE(layout);
        // EXPECT_TRUE records the failure but goes on, and ASSERT_TRUE can't be used in a function
        // that returns a value, so a missing layout has to leave here before it is dereferenced.
        if (!layout) return CGPointZero;
        const CGRect link = layout->boundingRectForRange(NSMakeRange(3, 12));
        // The layout measures from the corner of the text container, so the insets are added to
        // get a point in the view. The text has not been scrolled, so no offset comes into it.
        return CGPointMake(view->textContainerInset().left + CGRectGetMidX(link),
                           view->textContainerInset().top + CGRectGetMidY(link));
    }

    std::shared_ptr<UITextView> view;
    std::shared_ptr<ViewDelegate> delegate;
};

TEST_F(TextViewTest, TypingReportsSelectionThenChangeThenTheNotification) {
    ASSERT_TRUE(view->becomeFirstResponder());
    std::vector<std::string> order;
    // The observer writes into the delegate's own list, which puts the notification and the
    // callbacks in one sequence.
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
        UITextViewTextDidChangeNotification, view, nullptr, [&](const auto&) { delegate->calls.push_back("notification"); });
    // Drops whatever becoming first responder recorded, so the comparison below covers the typed
    // character alone.
    delegate->calls.clear();
    keyboard().typeText("你");
    EXPECT_EQ(delegate->calls,
              (std::vector<std::string>{"shouldChange", "didChangeSelection", "didChange", "notification"}));
    // The block reaches the fixture through its capture, so it has to be gone from the shared
    // center before the fixture is.
    NSNotificationCenter::defaultCenter()->removeObserver(token.get());
}

TEST_F(TextViewTest, ReturnKeyArrivesAsANewlineTheDelegateMayTurnIntoResigning) {
    ASSERT_TRUE(view->becomeFirstResponder());
    keyboard().typeText("ab");
    keyboard().pressReturn();
    // The caret stands after "ab", so the return key asks to replace the empty range at 2 with a
    // line break.
    EXPECT_EQ(delegate->asks.back(), std::make_pair(NSMakeRange(2, 0), std::string("\n")));
    EXPECT_EQ(view->text(), "ab\n");

    delegate->resignOnReturn = true;
    keyboard().pressReturn();
    // The text still has the one line break from the first press: the delegate answered false to
    // the second, and its resigning also took the keyboard away.
    EXPECT_EQ(view->text(), "ab\n");
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_FALSE(keyboard().isVisible());
}

// Text set by code goes round the delegate and the change notification; both belong to edits made
// by the user.
TEST_F(TextViewTest, TextInCodeAsksNobody) {
    kelotest::NotificationRecorder changes(UITextViewTextDidChangeNotification, view);
    view->setText("第一行\n第二行");
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_EQ(changes.count(), 0u);
    // Three characters, a line break and three more make 7 units, and the caret goes to the end of
    // the new text.
    EXPECT_EQ(view->selectedRange(), NSMakeRange(7, 0));
}

TEST_F(TextViewTest, LinkTapsOpenOnlyWhenTheDelegateAgrees) {
    const CGPoint onLink = showLink();
    // The list of opened URLs is shared by the process, so it is emptied before the test reads it.
    platform::resetSystemOpenedURLs();

    delegate->allowURL = false;
    view->tapAtPoint(onLink);
    // Being asked and being opened are checked apart: the question arrives, yet the answer false
    // keeps the URL closed.
    EXPECT_EQ(delegate->urlsAsked, std::vector<std::string>{"tel:4008208820"});
    EXPECT_TRUE(platform::systemOpenedURLs().empty());

    delegate->allowURL = std::nullopt;  // no answer opens it
    view->tapAtPoint(onLink);
    EXPECT_EQ(platform::systemOpenedURLs(), std::vector<std::string>{"tel:4008208820"});

    // A tap beside the link asks nothing.
    delegate->urlsAsked.clear();
    // Six points in from the left inset is near the start of the line, where the unlinked
    // characters stand, at the same height as the link.
    view->tapAtPoint(CGPointMake(view->textContainerInset().left + 6, onLink.y));
    EXPECT_TRUE(delegate->urlsAsked.empty());
}

// The text view sits below the application: the application installs the opener it uses.
TEST_F(TextViewTest, ALinkWithNobodyToOpenItIsALoggedProblem) {
    const CGPoint onLink = showLink();
    platform::resetSystemOpenedURLs();
    // Setting an opener returns the one it replaces. It is kept here because the opener is shared
    // and has to be put back at the end of the test.
    auto application = platform::setURLOpener(nullptr);
    ASSERT_TRUE(application);
    {
        // The braces limit the expected problem to the first tap; the second tap has an opener
        // again and must not be covered by it.
        kelotest::ExpectProblem unopened("No application to open tel:4008208820", 1);
        view->tapAtPoint(onLink);
    }
    // The delegate is still asked although nobody can open the link, and since allowURL is empty
    // the view goes on to try.
    EXPECT_EQ(delegate->urlsAsked, std::vector<std::string>{"tel:4008208820"});
    EXPECT_TRUE(platform::systemOpenedURLs().empty());

    std::vector<std::string> opened;
    // This opener writes to a local vector by reference, so the application's opener must be back
    // in place before that vector goes out of scope.
    platform::setURLOpener([&](const std::shared_ptr<NSURL>& url) {
        opened.push_back(url->absoluteString());
        return true;
    });
    view->tapAtPoint(onLink);
    EXPECT_EQ(opened, std::vector<std::string>{"tel:4008208820"});
    platform::setURLOpener(application);
}

TEST_F(TextViewTest, LinksAreDrawnInTheLinkLook) {
    view->setFont(UIFont::systemFontOfSize(20));
    auto text = alloc<NSMutableAttributedString>("电话电话", view->typingAttributes());
    text->addAttribute(NSLinkAttributeName, "tel:10086", NSMakeRange(2, 2));
    view->setAttributedText(text);
    ValueDictionary look;
    look.set(NSForegroundColorAttributeName, UIColor::redColor());
    view->setLinkTextAttributes(look);
    // Drawing happens on the run loop; the layer's contents are read only after it has settled.
    runUntilIdle();
    auto image = std::dynamic_pointer_cast<CGImage>(view->layer()->contents());
    ASSERT_NE(image, nullptr);
    auto layout = view->layoutManager()->layout();
    const CGFloat scale = 2;
    // Counts the red pixels of a character range.
    auto redIn = [&](NSRange range) {
        const CGRect r = layout->boundingRectForRange(range);
        int red = 0;
        // The rectangle is in text container points. Adding 8 steps over the default top inset,
        // and the scale of 2 turns points into pixels: a line starting at y 0 is searched from
        // pixel row 16.
        for (int y = static_cast<int>((r.origin.y + 8) * scale); y < (CGRectGetMaxY(r) + 8) * scale; ++y) {
            for (int x = static_cast<int>(r.origin.x * scale); x < CGRectGetMaxX(r) * scale; ++x) {
                const auto p = platform::pixelAt(image, x, y);
                // Accepts strong red only. Full red (255, 0, 0) counts, while a half-blended edge
                // such as (255, 128, 128) does not.
                if (p.r > 200 && p.g < 80 && p.b < 80) ++red;
            }
        }
        return red;
    };
    EXPECT_GT(redIn(NSMakeRange(2, 2)), 20);
    // The two unlinked characters must hold no red at all, which shows that the link look stays
    // within the link's range.
    EXPECT_EQ(redIn(NSMakeRange(0, 2)), 0);
}

TEST_F(TextViewTest, FittedHeightIsTheLaidOutTextPlusTheInsets) {
    view->setFont(UIFont::systemFontOfSize(15));
    view->setText("一\n二\n三");
    platform::TextLayoutOptions options;
    options.width = 375;
    options.lineFragmentPadding = 5;
    // Lays out the same text storage directly, with the view's width and padding, to have a height
    // to compare with that doesn't come from the view.
    auto layout = platform::textLayout(*view->textStorage(), options);
    const CGSize fitted = view->sizeThatFits(CGSizeMake(375, 1000));
    EXPECT_EQ(fitted.width, 375);
    // The 16 is the default inset of 8 above and 8 below. As it is a whole number, rounding before
    // or after adding it gives the same result: a text height of 53.7 makes 70 both ways.
    EXPECT_EQ(fitted.height, std::ceil(layout->size().height + 16));
    EXPECT_EQ(view->contentSize().height, std::ceil(layout->size().height) + 16);

    view->setTextContainerInset(UIEdgeInsetsMake(0, 0, 0, 0));
    EXPECT_EQ(view->sizeThatFits(CGSizeMake(375, 1000)).height, std::ceil(layout->size().height));
    // Empty text still fits one line.
    view->setText("");
    // The proposed height of 0 does not limit the answer. With the insets now zero, what remains
    // is the rounded line height of the font.
    EXPECT_EQ(view->sizeThatFits(CGSizeMake(375, 0)).height, std::ceil(UIFont::systemFontOfSize(15)->lineHeight()));
}

TEST_F(TextViewTest, ScrollRangeToVisibleBringsTheLastLineIntoView) {
    std::string text;
    // Each line ends with a break, so the end of the text is on an empty line after the twentieth.
    for (int i = 0; i < 20; ++i) text += "第" + std::to_string(i) + "行\n";
    view->setText(text);
    EXPECT_EQ(view->contentOffset().y, 0);
    // An empty range at the end of the text is enough to scroll to; no character has to be
    // covered.
    view->scrollRangeToVisible(NSMakeRange(platform::utf16Length(text), 0));
    const CGFloat offset = view->contentOffset().y;
    EXPECT_GT(offset, 0);
    // The largest offset that shows no space below the content is its height less the height of
    // the view.
    EXPECT_LE(offset, view->contentSize().height - view->bounds().size.height);
    view->scrollRangeToVisible(NSMakeRange(0, 1));
    EXPECT_EQ(view->contentOffset().y, 0);
}

// A delegate that takes back the character that made the text too long, from inside
// textViewDidChange:, as the keyboard's delete key would.
class LengthKeeper : public NSObject, public UITextViewDelegate {
public:
    std::vector<std::string> seen;
    void textViewDidChange(const UITextViewRef& view) override {
        seen.push_back(view->text());
        // The deletion calls textViewDidChange again before this call returns. It ends there
        // because the text is then short enough: "abc😀" has 3 + 2 = 5 units, and deleting the
        // emoji as a whole leaves 3, which is not over the limit.
        if (platform::utf16Length(view->text()) > 3) view->deleteBackward();
    }
};

TEST_F(TextViewTest, ADelegateMayDeleteFromInsideDidChange) {
    auto keeper = alloc<LengthKeeper>();
    view->setDelegate(keeper);
    kelotest::NotificationRecorder changes(UITextViewTextDidChangeNotification, view);
    ASSERT_TRUE(view->becomeFirstResponder());
    keyboard().typeText("abc😀");
    EXPECT_EQ(view->text(), "abc");
    EXPECT_EQ(view->selectedRange(), NSMakeRange(3, 0));
    // Four entries come from the typed characters, one at a time, and the last from the call
    // nested inside the fourth.
    EXPECT_EQ(keeper->seen, (std::vector<std::string>{"a", "ab", "abc", "abc😀", "abc"}));
    // The nested deletion posts its own notification, so five changes give five notifications.
    EXPECT_EQ(changes.count(), 5u);
}

// ---- Scrolling ---------------------------------------------------------------------------------

std::string numberedLines(int count) {
    std::string text;
    // The break goes in front of each line but the first, so the text has no empty last line: a
    // count of 2 gives "第0行\n第1行".
    for (int i = 0; i < count; ++i) text += (i ? "\n第" : "第") + std::to_string(i) + "行";
    return text;
}

// The cases run in order on one view and build on each other, so font, insets and width stay as
// earlier cases left them. Moving a case changes what the later ones test.
TEST_F(TextViewTest, ContentSizeFollowsEveryChangeAndMatchesTheFittedSize) {
    struct Case {
        const char* name;
        std::function<void(UITextView&)> change;
    };
    const std::vector<Case> cases = {
        {"empty", [](UITextView& v) { v.setText(""); }},
        {"one line", [](UITextView& v) { v.setText("一行"); }},
        {"three lines", [](UITextView& v) { v.setText("一\n二\n三"); }},
        {"ends with a line break", [](UITextView& v) { v.setText("一\n二\n"); }},
        {"wrapping", [](UITextView& v) { v.setText(std::string(300, 'x') + " " + std::string(300, 'y')); }},
        {"bigger font", [](UITextView& v) { v.setFont(UIFont::systemFontOfSize(30)); }},
        {"inset", [](UITextView& v) { v.setTextContainerInset(UIEdgeInsetsMake(20, 10, 30, 10)); }},
        {"narrower", [](UITextView& v) { v.setFrame(CGRectMake(0, 100, 120, 100)); }},
        {"typed", [](UITextView& v) {
             // The keyboard types into the view that is being edited. The view stays first
             // responder, which the deleting case after this one relies on.
             v.becomeFirstResponder();
             platform::KeyboardController::shared()->typeText("再来\n一行");
         }},
        {"deleted", [](UITextView&) { platform::KeyboardController::shared()->deleteBackward(3); }},
    };
    view->setText("起始");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CGFloat before = view->contentSize().height;
        c.change(*view);
        const CGFloat width = view->bounds().size.width;
        // Compared straight after the change, with no layout pass between, so the content size has
        // to be up to date at once. The width is read again because one case narrows the view.
        EXPECT_EQ(view->contentSize(), view->sizeThatFits(CGSizeMake(width, 0)));
        // Going from one line to three must make the content taller; this guards against both
        // sizes agreeing on a value that never moves.
        if (std::string(c.name) == "three lines") {
            EXPECT_GT(view->contentSize().height, before);
        }
    }
}

TEST_F(TextViewTest, TypingPastTheBottomScrollsTheCaretIntoViewBeforeDidChange) {
    ASSERT_TRUE(view->becomeFirstResponder());
    // Twelve lines and the last one below make thirteen, far more than a view of 100 points can
    // show.
    for (int i = 0; i < 12; ++i) {
        keyboard().typeText("第" + std::to_string(i) + "行");
        keyboard().pressReturn();
    }
    keyboard().typeText("末行");
    const CGFloat bottom = view->contentSize().height - view->bounds().size.height;
    ASSERT_GT(bottom, 0) << "the text is taller than the view";
    // The caret's line sits at the bottom with the bottom inset under it.
    EXPECT_EQ(view->contentOffset().y, bottom);
    // The delegate saw the final offset during didChange, so the scroll to the caret had been made
    // by then.
    EXPECT_EQ(delegate->offsetAtDidChange, bottom);
    ASSERT_FALSE(delegate->scrolls.empty()) << "the scroll view delegate hears the scrolling";
    EXPECT_EQ(delegate->scrolls.back(), bottom);

    // Moving the caret to the start scrolls back up; to a visible place not at all.
    view->setSelectedRange(NSMakeRange(0, 0));
    EXPECT_EQ(view->contentOffset().y, 0);
    // The number of scroll callbacks is kept to show that moving the caret within the visible
    // first line causes no further one.
    const std::size_t heard = delegate->scrolls.size();
    view->setSelectedRange(NSMakeRange(2, 0));
    EXPECT_EQ(delegate->scrolls.size(), heard);

    // Not while editing: the caret moves but the text stays put.
    view->resignFirstResponder();
    view->setSelectedRange(NSMakeRange(platform::utf16Length(view->text()), 0));
    EXPECT_EQ(view->contentOffset().y, 0);
    // Editing again brings the caret into view.
    ASSERT_TRUE(view->becomeFirstResponder());
    EXPECT_EQ(view->contentOffset().y, bottom);
}

TEST_F(TextViewTest, WithScrollingDisabledTheViewGrowsInsteadOfScrolling) {
    // A scrolling text view leaves its size to its surroundings, so neither direction has an
    // intrinsic size.
    EXPECT_EQ(view->intrinsicContentSize(), CGSizeMake(UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric));
    view->setScrollEnabled(false);
    ASSERT_TRUE(view->becomeFirstResponder());
    keyboard().typeText(numberedLines(15));
    EXPECT_EQ(view->contentOffset().y, 0);
    EXPECT_TRUE(delegate->scrolls.empty());
    EXPECT_EQ(view->intrinsicContentSize().height, view->contentSize().height);
    // Only the intrinsic height grows. The bounds stay as they were, since nothing here resizes
    // the view to it.
    EXPECT_GT(view->intrinsicContentSize().height, view->bounds().size.height);
    // Code may still scroll it.
    view->scrollRangeToVisible(NSMakeRange(platform::utf16Length(view->text()), 0));
    EXPECT_GT(view->contentOffset().y, 0);
}

TEST_F(TextViewTest, OffsetComesBackWithinTheContentWhenTheTextShrinksOrTheViewGrows) {
    view->setText(numberedLines(30));
    view->scrollRangeToVisible(NSMakeRange(platform::utf16Length(view->text()), 0));
    const CGFloat bottom = view->contentOffset().y;
    // An offset above 100 in a view of 100 means content taller than 200, so the view can grow to
    // 200 below and still have something to scroll.
    ASSERT_GT(bottom, 100);

    view->setFrame(CGRectMake(0, 100, 375, 200));
    view->layoutIfNeeded();
    // The view grew by 100 points, so the largest offset drops by 100 and the old one would lie
    // beyond it.
    EXPECT_EQ(view->contentOffset().y, view->contentSize().height - 200) << "a taller view shows no space under the text";

    view->setText("短");
    view->layoutIfNeeded();
    EXPECT_EQ(view->contentOffset().y, 0);
}

TEST_F(TextViewTest, ADragScrollsTheTextAndATapLandsOnTheCharacterUnderTheFinger) {
    view->setFont(UIFont::systemFontOfSize(16));
    view->setText(numberedLines(30));
    commit();
    // The view spans y 100...200 in the window; drag its content up by 80 and rest before lifting.
    auto f = fingers.down({100, 190});
    for (int i = 1; i <= 8; ++i) {
        advance(1.0 / 60);
        // Eight moves of 10 points take the finger from y 190 to y 110, a travel of 80.
        fingers.move(f, {100, 190 - 10.0 * i});
    }
    // The finger rests so that it has no speed when it lifts, and the offset is its travel of 80
    // alone.
    advance(0.3);
    fingers.up(f);
    EXPECT_EQ(view->contentOffset().y, 80);
    EXPECT_FALSE(view->isFirstResponder()) << "a drag is no tap";
    EXPECT_TRUE(delegate->calls.empty());

    // A tap at window y 150 is content y 130: the caret goes where the text is drawn there.
    const CGPoint content = CGPointMake(60, 130);
    auto layout = view->layoutManager()->layout();
    ASSERT_TRUE(layout);
    // The layout knows nothing of insets, so they are taken off the content point before asking
    // which caret position lies there.
    const NSUInteger expected = layout->caretIndexAtPoint(
        CGPointMake(content.x - view->textContainerInset().left, content.y - view->textContainerInset().top));
    fingers.tap({60, 150});
    EXPECT_TRUE(view->isFirstResponder());
    EXPECT_EQ(view->selectedRange(), NSMakeRange(expected, 0));
    // Starting to edit brings the caret into view, but this one already is, so the text must not
    // jump under the finger.
    EXPECT_EQ(view->contentOffset().y, 80) << "the tapped caret is visible already";
}

TEST_F(TextViewTest, TextIsDrawnAtTheContentOffset) {
    view->setFont(UIFont::systemFontOfSize(20));
    view->setTextColor(UIColor::blackColor());
    std::string text = "顶";
    // Twelve line breaks put the second character on the thirteenth line, far from the first, so
    // each can be looked for alone.
    for (int i = 0; i < 12; ++i) text += "\n";
    text += "底";
    view->setText(text);
    const CGFloat scale = 2;
    // Dark pixels in a band of the view's visible area (view points from its top).
    auto inkIn = [&](CGFloat from, CGFloat to) {
        // Each measurement first lets pending drawing finish, so it sees the offset set just
        // before it.
        runUntilIdle();
        auto image = std::dynamic_pointer_cast<CGImage>(view->layer()->contents());
        if (!image) return 0;
        int dark = 0;
        for (int y = static_cast<int>(from * scale); y < static_cast<int>(to * scale) && y < image->height(); ++y) {
            for (int x = 0; x < image->width(); ++x) {
                const auto p = platform::pixelAt(image, x, y);
                // The alpha test is needed because an empty pixel can have zero red as well and
                // would otherwise count as dark.
                dark += p.a > 128 && p.r < 100;
            }
        }
        return dark;
    };
    EXPECT_GT(inkIn(0, 40), 20) << "the first line at the top";
    EXPECT_EQ(inkIn(40, 100), 0);

    view->scrollRangeToVisible(NSMakeRange(platform::utf16Length(text), 0));
    // An offset over 100 moves the first line wholly out of the visible area, which the next check
    // depends on.
    ASSERT_GT(view->contentOffset().y, 100);
    EXPECT_EQ(inkIn(0, 60), 0) << "the first line scrolled away";
    EXPECT_GT(inkIn(60, 100), 20) << "the last line at the bottom";
}

TEST_F(TextViewTest, OutOfRangeScrollsAndDegenerateSizesAreClampedNotFatal) {
    view->setText(numberedLines(20));
    const NSUInteger length = platform::utf16Length(view->text());
    const CGFloat bottom = view->contentSize().height - view->bounds().size.height;
    struct Case {
        NSRange range;
        CGFloat offset;
    };
    const std::vector<Case> cases = {
        {{NSNotFound, 0}, bottom},        // past the end: the end
        {{length + 5, 3}, bottom},
        {{0, NSNotFound}, 0},             // a range running off the text: from its start
        {{length - 1, 1000}, bottom},
    };
    for (const Case& c : cases) {
        // Each case starts from 40 rather than the top, so a range expected to end at 0 has to
        // scroll there.
        view->setContentOffset(CGPointMake(0, 40));
        view->scrollRangeToVisible(c.range);
        EXPECT_EQ(view->contentOffset().y, c.offset);
    }
    // A position past the end gets the caret rectangle of the end of the document.
    EXPECT_EQ(view->caretRectForPosition(alloc<UITextPosition>(NSNotFound)),
              view->caretRectForPosition(view->endOfDocument()));

    // A view with no room still answers sizes and lays out.
    view->setTextContainerInset(UIEdgeInsetsMake(0, 300, 0, 300));
    // Insets of 300 on both sides of a view without width leave less than nothing for the text,
    // and layout must still give a height.
    view->setFrame(CGRectZero);
    view->layoutIfNeeded();
    EXPECT_GT(view->contentSize().height, 0);
    view->setText("");
    view->layoutIfNeeded();
    EXPECT_GE(view->contentOffset().y, 0);
    EXPECT_LE(view->contentOffset().y, view->maximumContentOffset().y);
    // Even a negative width gets a positive height for empty text.
    EXPECT_GT(view->sizeThatFits(CGSizeMake(-10, 0)).height, 0);
}

}  // namespace
