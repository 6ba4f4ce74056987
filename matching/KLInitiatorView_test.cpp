// The initiator header: heights by its contents, collapsing and expanding, phone links that
// offer to call instead of dialling, and the shared voice-playing flag.

#include "matching/KLInitiatorView.h"

#include "core/util/ApplicationUtils.h"
#include "matching/MatchingTest_test.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/TextLayout.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/media/KLVoiceRecordView.h"

namespace {

using matchingtest::rgbOf;

// Every test starts with header(), fills the view and then reads heights, colours or touches from
// it. characterPoint and colourAt take their answers from the comment label, so they need a
// comment filled in first.
class InitiatorViewTest : public matchingtest::MatchingTest {
protected:
    std::shared_ptr<KLInitiatorView> header() {
        nav = showNavigation();
        auto view = KLInitiatorView::loadFromNib();
        EXPECT_TRUE(view);
        // The frame starts at y 0, the expanded position from which the collapse test measures its
        // negative offset.
        view->setFrame(CGRectMake(0, 0, 375, 200));
        nav->topViewController()->view()->addSubview(view);
        return view;
    }
    // The screen point of a character of the comment.
    CGPoint characterPoint(const std::shared_ptr<KLInitiatorView>& view, NSUInteger index) {
        commit();
        auto label = view->initiatorCommentLable();
        auto drawn = label->textLayoutInRect(label->bounds());
        EXPECT_TRUE(drawn);
        // The rectangle is relative to the laid-out text. The origin at which the text is drawn is
        // therefore added before its centre is converted from the label to the window.
        const CGRect r = drawn->layout->boundingRectForRange(NSMakeRange(index, 1));
        return label->convertPointToView(CGPointMake(drawn->origin.x + CGRectGetMidX(r), drawn->origin.y + CGRectGetMidY(r)), window);
    }
    // The index counts characters, not bytes: in "电话13800138000" the first digit is at 2.
    std::string colourAt(const std::shared_ptr<KLInitiatorView>& view, NSUInteger index) {
        auto text = view->initiatorCommentLable()->attributedText();
        return rgbOf(text->attributeAtIndex(NSForegroundColorAttributeName, index).object<UIColor>());
    }
    std::shared_ptr<UINavigationController> nav;
};

TEST_F(InitiatorViewTest, HeightsFollowTheContents) {
    auto view = header();
    // With no comment, price or voice note, each optional block must shrink to 0 and leave no gap.
    view->setInitiatorCommentPriceTextDelfultHideVoiceURLVoiceDuration("", std::nullopt, false, std::nullopt, 0);
    EXPECT_EQ(view->commentViewConsHeight(), 0);
    EXPECT_EQ(view->priceTextViewConsHeight(), 0);
    EXPECT_TRUE(view->priceTextView()->isHidden());
    EXPECT_FALSE(view->bottomNoticeImageView()->isHidden());
    EXPECT_EQ(view->voiceMsgContentViewHeight(), 0);
    // The 1 and the top space are what remains of the top view when both text blocks are 0; the
    // sum for a filled view is checked further down.
    EXPECT_EQ(view->getViewHeight(), 1 + view->topShadowViewTopSpaceConstraint() + view->getMenuDropDownViewHeight() + view->adViewConsHeight());
    view->hideAdView();
    EXPECT_EQ(view->adViewConsHeight(), 0);
    EXPECT_TRUE(view->adView()->isHidden());

    const CGFloat width = view->getContentTextWidth();
    // The width follows the main screen and not the 375 given in header(): a screen 414 wide gives
    // 328.
    EXPECT_EQ(width, UIScreen::mainScreen()->bounds().size.width - 86);
    const std::string price = "车费30元";
    const std::string comment = "下午五点半出发";
    view->setInitiatorCommentPriceTextDelfultHideVoiceURLVoiceDuration(comment, price, false, std::string("http://127.0.0.1:9/v.amr"), 7);
    const CGFloat priceHeight = ApplicationUtils::CGSizeWithSize({width, 0}, price, 13).height;
    const CGFloat commentHeight = ApplicationUtils::CGSizeWithSize({width, 0}, comment, 14).height;
    // The 25 expected next is the minimum height of the price block and holds only while the
    // measured text is no taller, so a taller font has to stop the test here.
    ASSERT_LE(priceHeight, 25);
    EXPECT_EQ(view->priceTextViewConsHeight(), 25);
    // The comment block is the measured height plus 10, but at least 25: a height of 17 gives 27,
    // while 12 would give 25.
    EXPECT_EQ(view->commentViewConsHeight(), std::max<CGFloat>(25, commentHeight + 10));
    // Makes sure that the check above met the measured height and not the minimum.
    EXPECT_GT(commentHeight + 10, 25);
    EXPECT_TRUE(view->bottomNoticeImageView()->isHidden());
    EXPECT_EQ(view->voiceMsgContentViewHeight(), 20);
    ASSERT_TRUE(view->voiceRecordView());
    EXPECT_EQ(view->voiceRecordView()->frame().origin.x, 42);
    // The blocks add up: a comment block of 27 and a price block of 25 give 52, and with a top
    // space of 10 the top view is 52 + 10 + 1 = 63.
    EXPECT_EQ(view->topShadowViewHeightConstraint(), view->commentViewConsHeight() + 25);
    EXPECT_EQ(view->topViewConsHeight(), view->topShadowViewHeightConstraint() + view->topShadowViewTopSpaceConstraint() + 1);
    // A long price text grows its block by 10 over its height.
    const std::string longPrice(120, 'x');
    // The same view is filled again without a voice note, so the height and URL of the previous
    // filling must be gone afterwards.
    view->setInitiatorCommentPriceTextDelfultHideVoiceURLVoiceDuration(comment, longPrice, false, std::nullopt, 0);
    const CGFloat longHeight = ApplicationUtils::CGSizeWithSize({width, 0}, longPrice, 13).height;
    ASSERT_GT(longHeight, 25);
    EXPECT_EQ(view->priceTextViewConsHeight(), longHeight + 10);
    EXPECT_EQ(view->voiceMsgContentViewHeight(), 0);
    EXPECT_FALSE(view->voiceURL());
}

TEST_F(InitiatorViewTest, ItCollapsesToItsButtonAndTheClickBlockTakesOver) {
    auto view = header();
    view->setInitiatorCommentPriceTextDelfultHideVoiceURLVoiceDuration("留言", std::string("车费30元"), false, std::nullopt, 0);
    EXPECT_FALSE(view->isMessageHiden());
    EXPECT_EQ(view->frame().origin.y, 0);
    // No click block is set yet, so the click toggles the view itself.
    view->clickMessageShowView();
    EXPECT_TRUE(view->isMessageHiden());
    // The view moves up by all but the button's 20: a height of 150 puts it at y -130.
    EXPECT_EQ(view->frame().origin.y, -(view->getViewHeight() - KLInitiatorView::kDropDownButtonHeight));
    EXPECT_EQ(view->menuDropDownBtn()->imageForState(UIControlStateNormal)->resourceName(), "e17_menu_dropdown");
    // Lets the time of the collapse animation pass before the view is toggled back.
    advance(KLInitiatorView::kAnimationDuration);
    view->clickMessageShowView();
    EXPECT_FALSE(view->isMessageHiden());
    EXPECT_EQ(view->frame().origin.y, 0);
    EXPECT_EQ(view->menuDropDownBtn()->imageForState(UIControlStateNormal)->resourceName(), "e17_menu_dropup");
    int clicks = 0;
    view->setClickMessageShowViewBlock([&] { ++clicks; });
    view->clickMessageShowView();
    view->clickMessageShowView();
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(view->isMessageHiden()) << "the block never collapses the view itself";
    // Every filling ends expanded.
    view->hideMessage();
    // The view was collapsed just before, so this filling has a state to undo.
    view->setInitiatorCommentPriceTextDelfultHideVoiceURLVoiceDuration("留言", std::nullopt, false, std::nullopt, 0);
    EXPECT_FALSE(view->isMessageHiden());
}

TEST_F(InitiatorViewTest, APhoneNumberIsOfferedForACallOrATextNeverDialledByATouch) {
    auto view = header();
    const std::string comment = "电话13800138000或+8613912345678";
    view->setInitiatorCommentPriceTextDelfultHideVoiceURLVoiceDuration(comment, std::nullopt, false, std::nullopt, 0);
    // The first number covers indexes 2 to 12 and the second, with its "+86", 14 to 27; index 13
    // is the "或" between them.
    ASSERT_EQ(view->matches().size(), 2u);
    EXPECT_EQ(colourAt(view, 2), "0,0,255");
    EXPECT_EQ(view->initiatorCommentLable()->attributedText()->attributeAtIndex(NSUnderlineStyleAttributeName, 2).integerValue(),
              NSUnderlineStyleSingle);
    EXPECT_EQ(colourAt(view, 0), "61,61,61");

    // The finger on the first digit greys the number; moving off turns it blue again.
    platform::resetSystemOpenedURLs();
    auto finger = fingers.down(characterPoint(view, 2));
    EXPECT_EQ(colourAt(view, 2), "128,128,128");
    // Index 20 lies in the second number, which stays blue because only the touched number turns
    // grey.
    EXPECT_EQ(colourAt(view, 20), "0,0,255");
    fingers.move(finger, characterPoint(view, 0));
    EXPECT_EQ(colourAt(view, 2), "0,0,255");
    // The finger returns to the number before it is lifted, since the character under the lift
    // decides what is offered.
    fingers.move(finger, characterPoint(view, 2));
    fingers.up(finger);
    ui.settle();
    EXPECT_TRUE(platform::systemOpenedURLs().empty()) << "nothing dialled";
    EXPECT_TRUE(shows("选择操作")) << screenTexts();
    EXPECT_TRUE(shows("发短信"));
    tap("打电话");
    EXPECT_EQ(platform::systemOpenedURLs(), (std::vector<std::string>{"tel://13800138000"}));
    ui.settle();

    // A number longer than 11 characters is offered by its last 11.
    platform::resetSystemOpenedURLs();
    // The last character, index 27, belongs to "+8613912345678". Of its 14 characters the last 11
    // are kept, which drops the "+86".
    finger = fingers.down(characterPoint(view, NSString::length(comment) - 1));
    fingers.up(finger);
    ui.settle();
    tap("打电话");
    ASSERT_EQ(platform::systemOpenedURLs().size(), 1u);
    EXPECT_EQ(platform::systemOpenedURLs()[0], "tel://13912345678");
    ui.settle();
    // A touch off the numbers, or cancelled, offers nothing.
    fingers.tap(characterPoint(view, 0));
    ui.settle();
    EXPECT_FALSE(shows("选择操作"));
    // The end of a range is exclusive: start 2 and length 11 cover 2 to 12, so 13 is outside.
    EXPECT_TRUE(KLInitiatorView::isIndexInRange(2, NSMakeRange(2, 11)));
    EXPECT_FALSE(KLInitiatorView::isIndexInRange(13, NSMakeRange(2, 11)));
}

TEST_F(InitiatorViewTest, TheSharedPlayingFlagIsClearedWhenANoteCannotBeFetched) {
    auto view = header();
    view->setInitiatorCommentPriceTextDelfultHideVoiceURLVoiceDuration("", std::nullopt, false, std::string("http://127.0.0.1:9/v.amr"), 5);
    // The flag is shared by all headers, so it has to be clear before the first tap; otherwise
    // that tap would stop playback instead of starting it.
    ASSERT_FALSE(KLInitiatorView::isVoicePlaying());
    view->touchVoiceRecord();
    // The flag is set by the tap itself, before the note has been fetched.
    EXPECT_TRUE(KLInitiatorView::isVoicePlaying());
    // A second tap at once stops the first.
    view->touchVoiceRecord();
    EXPECT_FALSE(KLInitiatorView::isVoicePlaying());
    // A note that cannot be fetched clears the flag by itself.
    view->touchVoiceRecord();
    EXPECT_TRUE(KLInitiatorView::isVoicePlaying());
    // The failure arrives later, so the loop has to run until the flag drops.
    ASSERT_TRUE(runUntil([] { return !KLInitiatorView::isVoicePlaying(); }));
    EXPECT_FALSE(view->voiceRecordView()->hasTimer());
}

}  // namespace
