/*
 * Shows the initiator's comment, price text and voice note, with a banner area and a button that
 * slides the whole header up and down. One configuring call measures the texts and stores row
 * heights; layoutSubviews turns those heights into frames, and getViewHeight adds up the same
 * numbers for hideMessage. Phone numbers found in the comment are kept in matches_, which drives
 * both the link colours and the call on touch. Voice playback goes through a shared manager and
 * one playing flag common to all these headers.
 */
#include "matching/KLInitiatorView.h"
#include "matching/MatchingViewParts.h"

#include <algorithm>
#include <cmath>

#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/text/NSDataDetector.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UISwipeGestureRecognizer.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"
#include "ui/KLPhoneCall.h"
#include "ui/media/KLVoiceRecordManager.h"
#include "ui/media/KLVoiceRecordView.h"

KELO_CLASS(KLInitiatorView) {}

namespace {

constexpr CGFloat kInitiatorPriceIconWidth = 16;
constexpr CGFloat kInitiatorPriceButtonWidth = 20;
constexpr CGFloat kInitiatorCommentFontSize = 14;
constexpr CGFloat kInitiatorPriceFontSize = 13;
// Longer numbers are cut to their last 11 characters before a call is offered.
constexpr int kInitiatorPhoneLength = 11;

// One playing flag for every header.
bool gInitiatorVoicePlaying = false;

// Runs at start-up for its side effect, so that loadFromNib finds a builder under kNibName.
[[maybe_unused]] const bool kInitiatorViewNibRegistered = MatchingViewParts::registerBuiltNib<KLInitiatorView>(KLInitiatorView::kNibName, CGRectMake(0, 0, 375, 200));

// Created with an empty frame and added to its parent; layoutSubviews gives the real one.
UIViewRef initiatorView(const UIViewRef& parent) {
    auto view = alloc<UIView>();
    view->initFromNib(CGRectZero);
    parent->addSubview(view);
    return view;
}

std::shared_ptr<UIButton> initiatorButton(const UIViewRef& parent) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->initFromNib(CGRectZero);
    parent->addSubview(button);
    return button;
}

}  // namespace

std::shared_ptr<KLInitiatorView> KLInitiatorView::loadFromNib() { return loadLastNibObject<KLInitiatorView>(kNibName); }

bool KLInitiatorView::isVoicePlaying() { return gInitiatorVoicePlaying; }

KLInitiatorView::~KLInitiatorView() {
    // The view going away stops what it started.
    if (startedPlayback_ && gInitiatorVoicePlaying) {
        KLVoiceRecordManager::sharedManager()->stopPlay();
        gInitiatorVoicePlaying = false;
    }
}

// The comment and price rows sit inside topShadowView_, within topContentView_, within topView_.
// The voice row, the banner and the button are siblings of topView_, so layoutSubviews places them
// in the header's own coordinates. Where siblings overlap, the order of creation decides which
// lies on top: adContentView_ comes after adShadowView_ and covers it.
void KLInitiatorView::buildFromNib() {
    setBackgroundColor(UIColor::clearColor());
    topView_ = initiatorView(self<UIView>());
    topContentView_ = initiatorView(topView_);
    topContentView_->setBackgroundColor(UIColor::whiteColor());
    topShadowView_ = initiatorView(topContentView_);
    commentContentView_ = initiatorView(topShadowView_);
    commentBtn_ = initiatorButton(commentContentView_);
    commentLabel_ = alloc<TouchableCharacterLabel>();
    commentLabel_->initFromNib(CGRectZero);
    commentLabel_->setNumberOfLines(0);
    commentLabel_->setFont(UIFont::systemFontOfSize(kInitiatorCommentFontSize));
    commentLabel_->setTextColor(KLPalette::rgb(61, 61, 61));
    commentContentView_->addSubview(commentLabel_);
    priceTextView_ = initiatorView(topShadowView_);
    priceIcon_ = MatchingViewParts::image(priceTextView_, "icon_price_text");
    priceLabel_ = alloc<UILabel>();
    priceLabel_->initFromNib(CGRectZero);
    priceLabel_->setNumberOfLines(0);
    priceLabel_->setFont(UIFont::systemFontOfSize(kInitiatorPriceFontSize));
    priceLabel_->setTextColor(KLPalette::accent());
    priceTextView_->addSubview(priceLabel_);
    priceBtn_ = initiatorButton(priceTextView_);
    bottomNotice_ = MatchingViewParts::image(topContentView_, "bg_initiator_notice");
    voiceView_ = initiatorView(self<UIView>());
    adView_ = initiatorView(self<UIView>());
    adShadowView_ = initiatorView(adView_);
    adContentView_ = initiatorView(adView_);
    adImageView_ = MatchingViewParts::image(adContentView_);
    adButton_ = initiatorButton(adContentView_);
    dropDownBtn_ = initiatorButton(self<UIView>());
}

void KLInitiatorView::awakeFromNib() {
    UIView::awakeFromNib();
    // Without buildFromNib there are no subviews to wire up, so the setup is skipped.
    if (!topView_) return;
    roleType_ = 1;
    // One recognizer for each direction: gestureClick reads direction() to choose between hiding
    // and showing, and a recognizer set to both would not tell it which way the finger went.
    for (UISwipeGestureRecognizerDirection direction : {UISwipeGestureRecognizerDirectionUp, UISwipeGestureRecognizerDirectionDown}) {
        auto swipe = alloc<UISwipeGestureRecognizer>();
        swipe->initWithTarget(self<NSObject>(), SEL("gestureClick:", &KLInitiatorView::gestureClick));
        swipe->setDirection(direction);
        swipe->setDelegate(std::dynamic_pointer_cast<UIGestureRecognizerDelegate>(self<NSObject>()));
        addGestureRecognizer(swipe);
    }
    dropDownBtn_->addTarget(self<NSObject>(), SEL("clickMessageShowView", &KLInitiatorView::clickMessageShowView),
                            UIControlEventTouchUpInside);
    dropDownBtn_->setImage(UIImage::imageNamed("e17_menu_dropup"), UIControlStateNormal);
}

void KLInitiatorView::drawRect(const CGRect& rect) {
    UIView::drawRect(rect);
    adImageView_->layer()->setCornerRadius(4);
    adImageView_->setClipsToBounds(true);
    for (const auto& button : {priceBtn_, commentBtn_}) {
        button->setImage(UIImage::imageNamed("B1_icon_rule"), UIControlStateNormal);
        button->setImage(UIImage::imageNamed("B1_icon_rule_press"), UIControlStateHighlighted);
    }
}

// The width left for text between icon and button. On a 375 screen it is 375 - 20 - 36 - 30 = 289:
// the label runs from 36 to 325 inside the 355-wide content, exactly where the button begins. Text
// is measured with this width and the labels are laid out with it; if the two differed, lines
// would wrap differently from the measured height. It uses the screen, not bounds(), so it works
// before the header has a frame.
CGFloat KLInitiatorView::getContentTextWidth() const {
    const CGFloat screen = UIScreen::mainScreen()->bounds().size.width;
    return screen - 10 - 10 - (kInitiatorPriceIconWidth + 10 + 10) - (kInitiatorPriceButtonWidth + 10);
}

CGFloat KLInitiatorView::getTopContentViewHeight() const { return commentViewConsHeight_ + priceTextViewConsHeight_; }
CGFloat KLInitiatorView::getTopViewHeight() const { return topViewConsHeight_; }
CGFloat KLInitiatorView::getMenuDropDownViewHeight() const { return menuDropDownBtnTopHeight_ + kDropDownButtonHeight; }

// Must add up the same parts as layoutSubviews stacks: top, voice row, banner, gap and button. A
// part added to only one of them would make hideMessage slide the header too far or not far
// enough.
CGFloat KLInitiatorView::getViewHeight() const {
    return getTopViewHeight() + getMenuDropDownViewHeight() + adViewConsHeight_ + voiceMsgContentViewHeight_;
}

// Call after any change to the comment or price height; both heights stored here are derived from
// them, and the frames follow in the next layout pass.
void KLInitiatorView::setTopViewConsHeight() {
    topShadowViewHeight_ = getTopContentViewHeight();
    topViewConsHeight_ = topShadowViewHeight_ + topShadowViewTopSpace_ + 1;
    setNeedsLayout();
}

// Zeroing the height matters as much as hiding: getViewHeight and the button's position both count
// it.
void KLInitiatorView::hideAdView() {
    adView_->setHidden(true);
    adViewConsHeight_ = 0;
    setNeedsLayout();
}

// The unnamed bool is ignored: the header ends up shown, without animation, whatever is passed.
// The call can be repeated with other content, so each part also has a branch that resets what an
// earlier call left behind.
void KLInitiatorView::setInitiatorCommentPriceTextDelfultHideVoiceURLVoiceDuration(const std::string& comment,
                                                                                  const std::optional<std::string>& priceText,
                                                                                  bool, const std::optional<std::string>& voiceURL,
                                                                                  double voiceDuration) {
    const CGFloat width = getContentTextWidth();
    // The price text.
    const std::string price = priceText.value_or("");
    priceLabel_->setText(price);
    if (!price.empty()) {
        const CGFloat h = ApplicationUtils::CGSizeWithSize({width, 0}, price, static_cast<int>(kInitiatorPriceFontSize)).height;
        // A measured height up to 25 gives a row of 25, and anything above gets 10 more: 25 stays
        // 25, while 26 becomes 36.
        priceTextViewConsHeight_ = h <= 25 ? 25 : h + 10;
        priceTextView_->setHidden(false);
        // The notice strip along the bottom edge shows only when there is no price text.
        bottomNotice_->setHidden(true);
    } else {
        priceTextViewConsHeight_ = 0;
        priceTextView_->setHidden(true);
        bottomNotice_->setHidden(false);
    }
    // The comment and its phone numbers.
    if (!comment.empty()) {
        commentLabel_->setText(comment);
        commentLabel_->setCharacterTouchDelegate(std::dynamic_pointer_cast<TouchableCharacterLabelDelegate>(self<NSObject>()));
        // The text is set before this and the matches are found before highlighting, since
        // highlightLinksWithIndex recolours the label's current text at the ranges in matches_.
        matches_ = NSDataDetector::sharedDetectorWithTypes(NSTextCheckingTypePhoneNumber)->matchesInString(comment);
        highlightLinksWithIndex(NSNotFound);
        const CGFloat h = ApplicationUtils::CGSizeWithSize({width, 0}, comment, static_cast<int>(kInitiatorCommentFontSize)).height;
        // The 10 extra points are the label's margins of 5 above and below. A height of 15 gives
        // the minimum of 25, and 34 gives 44.
        commentViewConsHeight_ = std::max<CGFloat>(25, h + 10);
        commentContentView_->setHidden(false);
    } else {
        commentViewConsHeight_ = 0;
        commentLabel_->setText("");
        // Old ranges would otherwise point into text that is no longer there.
        matches_.clear();
        commentContentView_->setHidden(true);
    }
    // The voice note.
    if (voiceURL) {
        voiceURL_ = voiceURL;
        voiceMsgContentViewHeight_ = 20;
        // Made once and reused, so its touch action is registered a single time.
        if (!voiceRecordView_) {
            voiceRecordView_ = alloc<KLVoiceRecordView>();
            voiceRecordView_->init();
            voiceRecordView_->addTarget(self<NSObject>(), SEL("touchVoiceRecord", &KLInitiatorView::touchVoiceRecord),
                                        UIControlEventTouchUpInside);
            voiceView_->addSubview(voiceRecordView_);
        }
        voiceRecordView_->setRecordDuration(voiceDuration);
        const CGSize size = voiceRecordView_->sizeThatFits({0, 0});
        voiceRecordView_->setFrame(CGRectMake(42, 0, size.width, size.height));
    } else {
        voiceURL_.reset();
        // The record view may remain from an earlier call; with no height left, voiceView_ clips
        // it away.
        voiceMsgContentViewHeight_ = 0;
    }
    setTopViewConsHeight();
    showMessage(false);
    // Applies the new heights at once, so the frames are current when the caller gets control
    // back.
    layoutIfNeeded();
}

// Stacks the parts from the top down, with y carrying the bottom of the last one. The button ends
// at exactly getViewHeight().
void KLInitiatorView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!topView_) return;
    const CGFloat width = bounds().size.width;
    const CGFloat textWidth = getContentTextWidth();
    topView_->setFrame(CGRectMake(0, 0, width, topViewConsHeight_));
    topContentView_->setFrame(CGRectMake(10, 0, width - 20, topViewConsHeight_));
    topShadowView_->setFrame(CGRectMake(0, topShadowViewTopSpace_, width - 20, topShadowViewHeight_));
    commentContentView_->setFrame(CGRectMake(0, 0, width - 20, commentViewConsHeight_));
    // An empty comment has a row of 0, which less the margins would be -10; hence the lower limit
    // of 0.
    commentLabel_->setFrame(CGRectMake(10 + kInitiatorPriceIconWidth + 10, 5, textWidth, std::max<CGFloat>(0, commentViewConsHeight_ - 10)));
    commentBtn_->setFrame(CGRectMake(width - 20 - kInitiatorPriceButtonWidth - 10, 2, kInitiatorPriceButtonWidth, 20));
    priceTextView_->setFrame(CGRectMake(0, commentViewConsHeight_, width - 20, priceTextViewConsHeight_));
    priceIcon_->setFrame(CGRectMake(10, 4, kInitiatorPriceIconWidth, 16));
    priceLabel_->setFrame(CGRectMake(10 + kInitiatorPriceIconWidth + 10, 0, textWidth, priceTextViewConsHeight_));
    priceBtn_->setFrame(CGRectMake(width - 20 - kInitiatorPriceButtonWidth - 10, 2, kInitiatorPriceButtonWidth, 20));
    bottomNotice_->setFrame(CGRectMake(0, std::max<CGFloat>(0, topViewConsHeight_ - 6), width - 20, 6));
    CGFloat y = topViewConsHeight_;
    voiceView_->setFrame(CGRectMake(0, y, width, voiceMsgContentViewHeight_));
    voiceView_->setClipsToBounds(true);
    y += voiceMsgContentViewHeight_;
    adView_->setFrame(CGRectMake(0, y, width, adViewConsHeight_));
    adShadowView_->setFrame(adView_->bounds());
    // Inset by hand: a hidden banner has no height to inset.
    adContentView_->setFrame(CGRectMake(10, 5, std::max<CGFloat>(0, width - 20), std::max<CGFloat>(0, adViewConsHeight_ - 10)));
    adImageView_->setFrame(adContentView_->bounds());
    adButton_->setFrame(adContentView_->bounds());
    y += adViewConsHeight_ + menuDropDownBtnTopHeight_;
    dropDownBtn_->setFrame(CGRectMake(width / 2 - 30, y, 60, kDropDownButtonHeight));
}

void KLInitiatorView::setTop(CGFloat y, bool animated) {
    // Holds the view weakly, so a pending animation neither keeps it alive nor touches it after it
    // is gone. Only the y origin changes; the frame is read when the block runs.
    auto move = [weak = weakSelf<KLInitiatorView>(), y] {
        if (auto me = weak.lock()) {
            CGRect frame = me->frame();
            frame.origin.y = y;
            me->setFrame(frame);
        }
    };
    if (animated) UIView::animateWithDuration(kAnimationDuration, move);
    else move();
}

void KLInitiatorView::hideMessage(bool animated) {
    isShowing_ = false;
    // Moves up by everything except the button, which stays visible at the top edge. With a height
    // of 150 and a button of 30, y becomes -120 and the button covers 0 to 30.
    setTop(-(getViewHeight() - kDropDownButtonHeight), animated);
    dropDownBtn_->setImage(UIImage::imageNamed("e17_menu_dropdown"), UIControlStateNormal);
}

void KLInitiatorView::showMessage(bool animated) {
    isShowing_ = true;
    setTop(0, animated);
    dropDownBtn_->setImage(UIImage::imageNamed("e17_menu_dropup"), UIControlStateNormal);
}

// A swipe towards the state the header is already in does nothing. isShowing_ changes as soon as a
// move starts, so the test holds during the animation too.
void KLInitiatorView::gestureClick(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    auto swipe = std::dynamic_pointer_cast<UISwipeGestureRecognizer>(recognizer);
    if (!swipe) return;
    if (swipe->direction() == UISwipeGestureRecognizerDirectionUp && isShowing_) hideMessage(true);
    else if (swipe->direction() == UISwipeGestureRecognizerDirectionDown && !isShowing_) showMessage(true);
}

std::optional<bool> KLInitiatorView::gestureRecognizerShouldReceiveTouch(const std::shared_ptr<UIGestureRecognizer>&,
                                                                         const std::shared_ptr<UITouch>&) {
    // Accepts touches wherever they begin, so a swipe can also start on the label or a button.
    return true;
}

void KLInitiatorView::clickMessageShowView() {
    // A set clickBlock_ replaces the toggle: the header does not move and isShowing_ keeps its
    // value unless the block itself calls showMessage or hideMessage.
    if (clickBlock_) {
        clickBlock_();
        return;
    }
    if (isShowing_) hideMessage(true);
    else showMessage(true);
}

// The end is exclusive: location 3 with length 11 covers 3 to 13, and 14 is outside. NSNotFound
// falls in no match, which is how callers ask for no highlight.
bool KLInitiatorView::isIndexInRange(NSUInteger index, NSRange range) {
    return range.location <= index && index < range.location + range.length;
}

// Recolours every match on each call, so a number that was grey under the finger turns blue again
// once the finger moves off it. It works on a copy of the label's text and sets it back at the
// end.
void KLInitiatorView::highlightLinksWithIndex(NSUInteger index) {
    auto text = alloc<NSMutableAttributedString>(*commentLabel_->attributedText());
    for (const NSTextCheckingResult& match : matches_) {
        const UIColorRef colour = isIndexInRange(index, match.range()) ? UIColor::grayColor() : UIColor::blueColor();
        text->addAttribute(NSForegroundColorAttributeName, Value(colour), match.range());
        text->addAttribute(NSUnderlineStyleAttributeName, Value(static_cast<std::int64_t>(NSUnderlineStyleSingle)), match.range());
    }
    commentLabel_->setAttributedText(text);
}

void KLInitiatorView::touchableLabelTouchBeganOnCharacter(const std::shared_ptr<TouchableCharacterLabel>&, NSUInteger index) {
    highlightLinksWithIndex(index);
}

void KLInitiatorView::touchableLabelTouchMovedOnCharacter(const std::shared_ptr<TouchableCharacterLabel>&, NSUInteger index) {
    highlightLinksWithIndex(index);
}

void KLInitiatorView::touchableLabelTouchCancelled(const std::shared_ptr<TouchableCharacterLabel>&) {
    highlightLinksWithIndex(NSNotFound);
}

void KLInitiatorView::touchableLabelTouchEndedOnCharacter(const std::shared_ptr<TouchableCharacterLabel>&, NSUInteger index) {
    // Removes the grey before a call is offered, as no further touch event would do it.
    highlightLinksWithIndex(NSNotFound);
    for (const NSTextCheckingResult& match : matches_) {
        if (!isIndexInRange(index, match.range())) continue;
        std::string number = match.phoneNumber();
        const NSUInteger length = NSString::length(number);
        // Keeps the end of the number: "+86" followed by 11 digits is 14 characters, so the first
        // 3 are dropped. Numbers of 11 characters or fewer pass unchanged.
        if (length > kInitiatorPhoneLength) number = NSString::substringFromIndex(number, length - kInitiatorPhoneLength);
        // Another user's text: the user chooses to call or to text; nothing dials by itself.
        if (!number.empty()) KLPhoneCall::call(number);
    }
}

// Works as a toggle on the shared flag, so a tap while another header's note is playing stops that
// note and starts nothing; the next tap plays this one.
void KLInitiatorView::touchVoiceRecord() {
    auto manager = KLVoiceRecordManager::sharedManager();
    if (gInitiatorVoicePlaying) {
        manager->stopPlay();
        if (voiceRecordView_) voiceRecordView_->stopPlayingBlink();
        gInitiatorVoicePlaying = false;
        return;
    }
    // Set before playback is requested, so that a callback arriving at once can clear the flag
    // without it being set again afterwards.
    gInitiatorVoicePlaying = true;
    startedPlayback_ = true;
    // The callbacks hold the view weakly. A strong reference would keep the header alive during
    // playback and put off the destructor that stops the note.
    std::weak_ptr<KLInitiatorView> weak = self<KLInitiatorView>();
    manager->playWithURL(
        NSURL::URLWithString(voiceURL_.value_or("")),
        [weak](const NSData&) {
            if (auto me = weak.lock(); me && me->voiceRecordView_) me->voiceRecordView_->showPlayingBlink();
        },
        [weak] {
            if (auto me = weak.lock()) me->voiceEnded();
        },
        [weak](const NSErrorPtr&) {
            if (auto me = weak.lock()) me->voiceEnded();
            else gInitiatorVoicePlaying = false;
        });
}

// Shared end for a note that finishes and one that fails: both have to stop the blinking and free
// the flag, or the next tap would count as a stop.
void KLInitiatorView::voiceEnded() {
    if (voiceRecordView_) voiceRecordView_->stopPlayingBlink();
    gInitiatorVoicePlaying = false;
}
