#pragma once
// What the initiator of a route or order left for the other side, as a collapsible block: a
// comment whose phone numbers are links, an optional price text, a voice note that plays on a
// tap, and a drop-down button at the bottom. Expanded, the whole block shows; collapsed, it
// moves up until only the drop-down button is seen. A swipe up collapses, a swipe down
// expands, the button toggles (or runs the click block instead, when one is set). Every
// filling ends expanded.
//
// Phone links: blue and underlined, grey while a finger is on them; lifting the finger on a
// number's character offers to call or text it (the "打电话" / "发短信" sheet) — a number is
// never dialled by a touch alone. A number longer than 11 characters is offered by its last 11.
//
// Voice: one playing flag is shared by every header. A tap while it is set stops playback;
// otherwise the note plays (the bubble blinks while it plays); a note that cannot be fetched
// clears the flag and stops the blink. The view going away stops its playback.
//
// Built from the nib "InitiatorView"; the heights below are the layout's named constants.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/text/NSRegularExpression.h"
#include "platform/uikit/events/UIGestureRecognizer.h"
#include "platform/uikit/extras/TouchableCharacterLabel.h"
#include "platform/uikit/view/UIView.h"

class KLVoiceRecordView;
class UIButton;
class UIImageView;
class UILabel;
class UISwipeGestureRecognizer;

class KLInitiatorView : public UIView, public TouchableCharacterLabelDelegate, public UIGestureRecognizerDelegate {
public:
    static constexpr const char* kNibName = "InitiatorView";
    static constexpr double kAnimationDuration = 0.3;
    static constexpr CGFloat kDropDownButtonHeight = 20;

    static std::shared_ptr<KLInitiatorView> loadFromNib();
    ~KLInitiatorView() override;

    void setInitiatorCommentPriceTextDelfultHideVoiceURLVoiceDuration(const std::string& comment,
                                                                       const std::optional<std::string>& priceText,
                                                                       bool defaultHide,
                                                                       const std::optional<std::string>& voiceURL,
                                                                       double voiceDuration);
    // Top view + drop-down area + advertising area + voice area.
    CGFloat getViewHeight() const;
    void hideAdView();
    void hideMessage(bool animated);
    void showMessage(bool animated);
    void hideMessage() { hideMessage(false); }
    void showMessage() { showMessage(false); }
    bool isMessageHiden() const { return !isShowing_; }
    bool isShowing() const { return isShowing_; }
    void clickMessageShowView();
    void touchVoiceRecord();
    void highlightLinksWithIndex(NSUInteger index);
    static bool isIndexInRange(NSUInteger index, NSRange range);

    CGFloat getContentTextWidth() const;
    CGFloat getTopContentViewHeight() const;
    CGFloat getTopViewHeight() const;
    CGFloat getMenuDropDownViewHeight() const;
    void setTopViewConsHeight();

    long roleType() const { return roleType_; }
    void setRoleType(long role) { roleType_ = role; }
    const std::function<void()>& clickMessageShowViewBlock() const { return clickBlock_; }
    void setClickMessageShowViewBlock(std::function<void()> block) { clickBlock_ = std::move(block); }
    const std::shared_ptr<KLVoiceRecordView>& voiceRecordView() const { return voiceRecordView_; }
    const std::vector<NSTextCheckingResult>& matches() const { return matches_; }
    const std::optional<std::string>& voiceURL() const { return voiceURL_; }
    // The flag shared by every header: a note started from one is loading or playing.
    static bool isVoicePlaying();

    // Views and constants of the layout.
    const UIViewRef& topView() const { return topView_; }
    const UIViewRef& topContentView() const { return topContentView_; }
    const UIViewRef& topShadowView() const { return topShadowView_; }
    const UIViewRef& initiatorCommentContentView() const { return commentContentView_; }
    const std::shared_ptr<TouchableCharacterLabel>& initiatorCommentLable() const { return commentLabel_; }
    const std::shared_ptr<UIButton>& initiatorCommentBtn() const { return commentBtn_; }
    const UIViewRef& priceTextView() const { return priceTextView_; }
    const std::shared_ptr<UIImageView>& priceTextIconImageView() const { return priceIcon_; }
    const std::shared_ptr<UILabel>& priceTextLabel() const { return priceLabel_; }
    const std::shared_ptr<UIButton>& priceTextBtn() const { return priceBtn_; }
    const std::shared_ptr<UIButton>& menuDropDownBtn() const { return dropDownBtn_; }
    const UIViewRef& adView() const { return adView_; }
    const std::shared_ptr<UIImageView>& adImageView() const { return adImageView_; }
    const std::shared_ptr<UIImageView>& bottomNoticeImageView() const { return bottomNotice_; }
    const UIViewRef& voiceMsgContentView() const { return voiceView_; }
    CGFloat topViewConsHeight() const { return topViewConsHeight_; }
    CGFloat topShadowViewHeightConstraint() const { return topShadowViewHeight_; }
    CGFloat topShadowViewTopSpaceConstraint() const { return topShadowViewTopSpace_; }
    CGFloat commentViewConsHeight() const { return commentViewConsHeight_; }
    CGFloat priceTextViewConsHeight() const { return priceTextViewConsHeight_; }
    CGFloat menuDropDownBtnTopHeight() const { return menuDropDownBtnTopHeight_; }
    CGFloat adViewConsHeight() const { return adViewConsHeight_; }
    CGFloat voiceMsgContentViewHeight() const { return voiceMsgContentViewHeight_; }

    void awakeFromNib() override;
    void layoutSubviews() override;
    void drawRect(const CGRect& rect) override;
    void buildFromNib();
    void gestureClick(const std::shared_ptr<UIGestureRecognizer>& recognizer);

    std::optional<bool> gestureRecognizerShouldReceiveTouch(const std::shared_ptr<UIGestureRecognizer>& recognizer,
                                                            const std::shared_ptr<UITouch>& touch) override;
    void touchableLabelTouchBeganOnCharacter(const std::shared_ptr<TouchableCharacterLabel>& label, NSUInteger index) override;
    void touchableLabelTouchMovedOnCharacter(const std::shared_ptr<TouchableCharacterLabel>& label, NSUInteger index) override;
    void touchableLabelTouchEndedOnCharacter(const std::shared_ptr<TouchableCharacterLabel>& label, NSUInteger index) override;
    void touchableLabelTouchCancelled(const std::shared_ptr<TouchableCharacterLabel>& label) override;

private:
    void setTop(CGFloat y, bool animated);
    void voiceEnded();

    bool isShowing_ = true;
    long roleType_ = 1;
    std::function<void()> clickBlock_;
    std::shared_ptr<KLVoiceRecordView> voiceRecordView_;
    std::vector<NSTextCheckingResult> matches_;
    std::optional<std::string> voiceURL_;
    bool startedPlayback_ = false;

    UIViewRef topView_, topContentView_, topShadowView_, commentContentView_, priceTextView_;
    std::shared_ptr<TouchableCharacterLabel> commentLabel_;
    std::shared_ptr<UIButton> commentBtn_, priceBtn_, dropDownBtn_, adButton_;
    std::shared_ptr<UIImageView> priceIcon_, adImageView_, bottomNotice_;
    std::shared_ptr<UILabel> priceLabel_;
    UIViewRef adView_, adContentView_, adShadowView_, voiceView_;

    CGFloat topViewConsHeight_ = 0;
    CGFloat topShadowViewHeight_ = 0;
    CGFloat topShadowViewTopSpace_ = 10;
    CGFloat commentViewConsHeight_ = 0;
    CGFloat priceTextViewConsHeight_ = 0;
    CGFloat menuDropDownBtnTopHeight_ = 0;
    CGFloat adViewConsHeight_ = 60;
    CGFloat voiceMsgContentViewHeight_ = 0;
};
