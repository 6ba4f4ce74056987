// Text views: the return key as "\n" through the delegate, the order of the change callbacks,
// links that the delegate lets open or not, the fitted size with its insets, scrolling to a range.

#include "platform/uikit/text/UITextView.h"

#include <gtest/gtest.h>

#include <cmath>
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
#include "tests/support/NotificationRecorder.h"
#include "tests/support/UIKitTest.h"

namespace {

class ViewDelegate : public NSObject, public UITextViewDelegate {
public:
    std::vector<std::string> calls;
    std::vector<std::pair<NSRange, std::string>> asks;
    bool resignOnReturn = false;
    std::optional<bool> allowURL;
    std::vector<std::string> urlsAsked;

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
    void textViewDidChange(const UITextViewRef&) override { calls.push_back("didChange"); }
    void textViewDidChangeSelection(const UITextViewRef&) override { calls.push_back("didChangeSelection"); }
    void textViewDidBeginEditing(const UITextViewRef&) override { calls.push_back("didBegin"); }
    void textViewDidEndEditing(const UITextViewRef&) override { calls.push_back("didEnd"); }
    std::optional<bool> textViewShouldInteractWithURLInRange(const UITextViewRef&, const std::shared_ptr<NSURL>& url,
                                                            NSRange) override {
        urlsAsked.push_back(url->absoluteString());
        return allowURL;
    }
};

class TextViewTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        view = addView<UITextView>(CGRectMake(0, 100, 375, 100));
        delegate = alloc<ViewDelegate>();
        view->setDelegate(delegate);
    }
    platform::KeyboardController& keyboard() { return *platform::KeyboardController::shared(); }

    std::shared_ptr<UITextView> view;
    std::shared_ptr<ViewDelegate> delegate;
};

TEST_F(TextViewTest, TypingReportsSelectionThenChangeThenTheNotification) {
    ASSERT_TRUE(view->becomeFirstResponder());
    std::vector<std::string> order;
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
        UITextViewTextDidChangeNotification, view, nullptr, [&](const auto&) { delegate->calls.push_back("notification"); });
    delegate->calls.clear();
    keyboard().typeText("你");
    EXPECT_EQ(delegate->calls,
              (std::vector<std::string>{"shouldChange", "didChangeSelection", "didChange", "notification"}));
    NSNotificationCenter::defaultCenter()->removeObserver(token.get());
}

TEST_F(TextViewTest, ReturnKeyArrivesAsANewlineTheDelegateMayTurnIntoResigning) {
    ASSERT_TRUE(view->becomeFirstResponder());
    keyboard().typeText("ab");
    keyboard().pressReturn();
    EXPECT_EQ(delegate->asks.back(), std::make_pair(NSMakeRange(2, 0), std::string("\n")));
    EXPECT_EQ(view->text(), "ab\n");

    delegate->resignOnReturn = true;
    keyboard().pressReturn();
    EXPECT_EQ(view->text(), "ab\n");
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_FALSE(keyboard().isVisible());
}

TEST_F(TextViewTest, TextInCodeAsksNobody) {
    kelotest::NotificationRecorder changes(UITextViewTextDidChangeNotification, view);
    view->setText("第一行\n第二行");
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_EQ(changes.count(), 0u);
    EXPECT_EQ(view->selectedRange(), NSMakeRange(7, 0));
}

TEST_F(TextViewTest, LinkTapsOpenOnlyWhenTheDelegateAgrees) {
    auto text = alloc<NSMutableAttributedString>("拨打 400-820-8820 咨询", view->typingAttributes());
    text->addAttribute(NSLinkAttributeName, "tel:4008208820", NSMakeRange(3, 12));
    view->setAttributedText(text);
    view->setEditable(false);
    auto layout = view->layoutManager()->layout();
    ASSERT_TRUE(layout);
    const CGRect link = layout->boundingRectForRange(NSMakeRange(3, 12));
    const CGPoint onLink = CGPointMake(view->textContainerInset().left + CGRectGetMidX(link),
                                       view->textContainerInset().top + CGRectGetMidY(link));
    platform::resetSystemOpenedURLs();

    delegate->allowURL = false;
    view->tapAtPoint(onLink);
    EXPECT_EQ(delegate->urlsAsked, std::vector<std::string>{"tel:4008208820"});
    EXPECT_TRUE(platform::systemOpenedURLs().empty());

    delegate->allowURL = std::nullopt;  // no answer opens it
    view->tapAtPoint(onLink);
    EXPECT_EQ(platform::systemOpenedURLs(), std::vector<std::string>{"tel:4008208820"});

    // A tap beside the link asks nothing.
    delegate->urlsAsked.clear();
    view->tapAtPoint(CGPointMake(view->textContainerInset().left + 6, onLink.y));
    EXPECT_TRUE(delegate->urlsAsked.empty());
}

TEST_F(TextViewTest, LinksAreDrawnInTheLinkLook) {
    view->setFont(UIFont::systemFontOfSize(20));
    auto text = alloc<NSMutableAttributedString>("电话电话", view->typingAttributes());
    text->addAttribute(NSLinkAttributeName, "tel:10086", NSMakeRange(2, 2));
    view->setAttributedText(text);
    ValueDictionary look;
    look.set(NSForegroundColorAttributeName, UIColor::redColor());
    view->setLinkTextAttributes(look);
    runUntilIdle();
    auto image = std::dynamic_pointer_cast<CGImage>(view->layer()->contents());
    ASSERT_NE(image, nullptr);
    auto layout = view->layoutManager()->layout();
    const CGFloat scale = 2;
    // Counts the red pixels of a character range.
    auto redIn = [&](NSRange range) {
        const CGRect r = layout->boundingRectForRange(range);
        int red = 0;
        for (int y = static_cast<int>((r.origin.y + 8) * scale); y < (CGRectGetMaxY(r) + 8) * scale; ++y) {
            for (int x = static_cast<int>(r.origin.x * scale); x < CGRectGetMaxX(r) * scale; ++x) {
                const auto p = platform::pixelAt(image, x, y);
                if (p.r > 200 && p.g < 80 && p.b < 80) ++red;
            }
        }
        return red;
    };
    EXPECT_GT(redIn(NSMakeRange(2, 2)), 20);
    EXPECT_EQ(redIn(NSMakeRange(0, 2)), 0);
}

TEST_F(TextViewTest, FittedHeightIsTheLaidOutTextPlusTheInsets) {
    view->setFont(UIFont::systemFontOfSize(15));
    view->setText("一\n二\n三");
    platform::TextLayoutOptions options;
    options.width = 375;
    options.lineFragmentPadding = 5;
    auto layout = platform::textLayout(*view->textStorage(), options);
    const CGSize fitted = view->sizeThatFits(CGSizeMake(375, 1000));
    EXPECT_EQ(fitted.width, 375);
    EXPECT_EQ(fitted.height, std::ceil(layout->size().height + 16));
    EXPECT_EQ(view->contentSize().height, std::ceil(layout->size().height) + 16);

    view->setTextContainerInset(UIEdgeInsetsMake(0, 0, 0, 0));
    EXPECT_EQ(view->sizeThatFits(CGSizeMake(375, 1000)).height, std::ceil(layout->size().height));
    // Empty text still fits one line.
    view->setText("");
    EXPECT_EQ(view->sizeThatFits(CGSizeMake(375, 0)).height, std::ceil(UIFont::systemFontOfSize(15)->lineHeight()));
}

TEST_F(TextViewTest, ScrollRangeToVisibleBringsTheLastLineIntoView) {
    std::string text;
    for (int i = 0; i < 20; ++i) text += "第" + std::to_string(i) + "行\n";
    view->setText(text);
    EXPECT_EQ(view->contentOffset().y, 0);
    view->scrollRangeToVisible(NSMakeRange(platform::utf16Length(text), 0));
    const CGFloat offset = view->contentOffset().y;
    EXPECT_GT(offset, 0);
    EXPECT_LE(offset, view->contentSize().height - view->bounds().size.height);
    view->scrollRangeToVisible(NSMakeRange(0, 1));
    EXPECT_EQ(view->contentOffset().y, 0);
}

}  // namespace
