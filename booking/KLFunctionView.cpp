/*
 * Draws a bar of up to three columns (notify a friend, thanks fee, leave a message) and passes
 * their taps to blocks set by the owner. Each tap is reported to usage analytics first, then
 * handed to its block if there is one. Setters store the owner's data and redraw the column it
 * belongs to, while frames and the two- or three-column form are settled in layoutSubviews. The
 * thanks fee is chosen in a picker tied to a hidden text field, and the result comes back through
 * the choose-view callbacks. showPickerWithType needs a price view that already has its tip
 * information.
 */
#include "booking/KLFunctionView.h"

#include <cmath>

#include "booking/KLBookingSheets.h"
#include "booking/KLPriceView.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIWindow.h"
#include "ui/KLPalette.h"
#include "ui/media/CustomButton.h"
#include "ui/overlays/KLPopoverView.h"

KELO_CLASS(KLFunctionView) {}

namespace {

constexpr CGFloat kFunctionColumnTop = 12.5;
constexpr CGFloat kFunctionLineTop = 17.5;
constexpr CGFloat kFunctionLineHeight = 40;
constexpr CGFloat kFriendIconSide = 25;

// Made on first use and shared by the columns in their plain, nothing-chosen look.
const UIColorRef& functionGrey() {
    static const UIColorRef grey = UIColor::colorWithWhite(0.4, 1);
    return grey;
}

// Builds the common look of the fee and message columns. The width of 100 is provisional:
// layoutSubviews gives the real frame. The setters later replace title, colour and image for the
// normal state, so the disabled colour set here stays in force.
std::shared_ptr<CustomButton> functionColumn(const char* image, const char* title) {
    auto button = CustomButton::buttonWithFrame(CGRectMake(0, 0, 100, KLFunctionView::kColumnHeight), 0.6f, 0);
    button->setImage(UIImage::imageNamed(image), UIControlStateNormal);
    button->imageView()->setContentMode(UIViewContentModeCenter);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(functionGrey(), UIControlStateNormal);
    button->setTitleColor(KLPalette::rgb(216, 216, 216), UIControlStateDisabled);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(12));
    button->titleLabel()->setTextAlignment(NSTextAlignmentCenter);
    return button;
}

// Starts with an empty frame; layoutSubviews places the line.
UIViewRef functionSeparator() {
    auto line = alloc<UIView>();
    line->initWithFrame(CGRectZero);
    line->setBackgroundColor(KLPalette::rgb(221, 221, 221));
    return line;
}

// Turns a friend's field into text whether it came as a string or as a number, so an id of 42 and
// an id of "42" compare equal in selectedFriend. Any other kind of value, a missing one included,
// gives an empty text.
std::string friendText(const Value& value) {
    if (value.string()) return *value.string();
    if (value.isNumber()) return std::to_string(value.integerValue());
    return {};
}

}  // namespace

// The chosen friend may be held as a dictionary or as an object read by key; both are looked up
// here so that callers need not know which. With neither, the answer is an empty Value, which
// friendText turns into an empty text.
Value KLFriendInfoValue(const ValueDictionary& friendDic, std::string_view key) {
    const Value& info = friendDic["selectFriendInfo"];
    if (const auto* dictionary = info.dictionary()) return (*dictionary)[key];
    if (auto object = info.object()) return object->valueForKey(key);
    return Value();
}

void KLFunctionView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    commonInit();
}

void KLFunctionView::initFromNib(const CGRect& frame) {
    UIView::initFromNib(frame);
    commonInit();
}

// Clears the stored message directly and not through the setters, so the column is not redrawn
// here. It still matches, since commonInit has given it the look of no message.
void KLFunctionView::awakeFromNib() {
    UIView::awakeFromNib();
    initiatorComment_.reset();
    informFriendDic_.reset();
    voiceMessage_.reset();
    voiceURL_.reset();
    duration_ = 0;
}

// Builds the subviews once for either way of creation. It does not look for existing ones, so a
// second call would add the columns again.
void KLFunctionView::commonInit() {
    setBackgroundColor(UIColor::whiteColor());
    notiBtn_ = KLButton::loadFromNib();
    // The friend column comes from an interface file and can be null, which is why later uses of
    // notiBtn_ test it first. Its taps arrive through the delegate method didTapKLButton, while
    // the other two columns use target and action.
    if (notiBtn_) {
        notiBtn_->setDelegate(self<KLFunctionView>());
        notiBtn_->setFont(UIFont::systemFontOfSize(12));
        notiBtn_->setImageNameAndTitleAndTitleColor("icon_notify_friends_grey", "通知拼友", KLPalette::rgb(132, 132, 132));
        addSubview(notiBtn_);
    }
    thanksfeeBtn_ = functionColumn("b2_icon_cost", "感谢费");
    thanksfeeBtn_->addTarget(self(), SEL("thanksFeeAction", &KLFunctionView::thanksFeeAction), UIControlEventTouchUpInside);
    messageBtn_ = functionColumn("b2_icon_talk", "自由留言");
    messageBtn_->addTarget(self(), SEL("setMessageAction", &KLFunctionView::setMessageAction), UIControlEventTouchUpInside);
    addSubview(thanksfeeBtn_);
    addSubview(messageBtn_);
    seperatedLine1_ = functionSeparator();
    seperatedLine2_ = functionSeparator();
    addSubview(seperatedLine1_);
    addSubview(seperatedLine2_);
}

// Places three equal columns first, then rearranges them if the message column is off. With a
// width of 375 each column is 125 wide; with two columns their centres move to 93 and 281 and the
// single line goes to 187.5.
void KLFunctionView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGFloat width = bounds().size.width;
    // Rounded up so that three columns leave no gap at the right edge: a width of 320 gives 107
    // each, 321 in all.
    const CGFloat w = std::ceil(width / 3);
    const UIViewRef columns[] = {notiBtn_, thanksfeeBtn_, messageBtn_};
    for (int i = 0; i < 3; ++i) {
        if (columns[i]) columns[i]->setFrame(CGRectMake(i * w, kFunctionColumnTop, w, kColumnHeight));
    }
    seperatedLine1_->setFrame(CGRectMake(w, kFunctionLineTop, 0.5, kFunctionLineHeight));
    seperatedLine2_->setFrame(CGRectMake(2 * w, kFunctionLineTop, 0.5, kFunctionLineHeight));
    messageBtn_->setHidden(!needShowLeaveMessage_);
    seperatedLine2_->setHidden(!needShowLeaveMessage_);
    if (!needShowLeaveMessage_) {
        // Moving centres keeps the sizes set above, so this has to come after the frames. The
        // columns stay a third wide and are not stretched to half.
        seperatedLine1_->setCenter(CGPointMake(width / 2, seperatedLine1_->center().y));
        if (notiBtn_) notiBtn_->setCenter(CGPointMake(std::floor(width / 4), notiBtn_->center().y));
        thanksfeeBtn_->setCenter(CGPointMake(std::floor(width * 3 / 4), thanksfeeBtn_->center().y));
    }
    // Comes last because it measures the friend column after its frame is set. For a column of 125
    // the icon starts at (125 - 25) / 2 = 50 and the title at 3 + 25 + 4 = 32.
    if (notiBtn_ && notiBtn_->iconImage && notiBtn_->titleLabel) {
        const CGFloat columnWidth = notiBtn_->bounds().size.width;
        notiBtn_->iconImage->setFrame(CGRectMake((columnWidth - kFriendIconSide) / 2, 3, kFriendIconSide, kFriendIconSide));
        notiBtn_->titleLabel->setFrame(CGRectMake(0, 3 + kFriendIconSide + 4, columnWidth, 16));
    }
}

// The guide points at the message column, so it is shown when the bar appears with that column in
// use. messageBtn_ is null until commonInit has run, hence the test.
void KLFunctionView::setHidden(bool hidden) {
    UIView::setHidden(hidden);
    if (!hidden && messageBtn_ && needShowLeaveMessage_) voiceGuide_.show(messageBtn_);
}

void KLFunctionView::willMoveToWindow(const std::shared_ptr<UIWindow>& newWindow) {
    UIView::willMoveToWindow(newWindow);
    // A null window means the bar is leaving the screen; the guide is dismissed so that it does
    // not stay behind without its column.
    if (!newWindow) voiceGuide_.dismiss();
}

// The flag takes effect in layoutSubviews. Marking the layout as needed makes layoutIfNeeded run
// it at once, so the columns are in place when this returns.
void KLFunctionView::setNeedShowLeaveMessage(bool on) {
    needShowLeaveMessage_ = on;
    setNeedsLayout();
    layoutIfNeeded();
}

// Works in one direction: false turns the friend column off, true changes nothing.
void KLFunctionView::setInformBtnEnable(bool enable) {
    if (!enable && notiBtn_) notiBtn_->setEnable(false);
}

void KLFunctionView::setInitiatorComment(const std::optional<std::string>& text) {
    initiatorComment_ = text;
    checkLeavedMessage();
}

void KLFunctionView::setVoiceMessage(const std::optional<NSData>& data) {
    voiceMessage_ = data;
    checkLeavedMessage();
}

void KLFunctionView::setVoiceURL(const std::optional<std::string>& url) {
    voiceURL_ = url;
    checkLeavedMessage();
}

// Any one of text, voice data or voice address makes the column read as left. The two texts must
// be non-empty; the voice data counts by being present. Works from the stored fields each time, so
// clearing the last of them brings back the plain look.
void KLFunctionView::checkLeavedMessage() {
    const bool left = (initiatorComment_ && !initiatorComment_->empty()) || voiceMessage_ || (voiceURL_ && !voiceURL_->empty());
    messageBtn_->setTitle(left ? "已留言" : "自由留言", UIControlStateNormal);
    messageBtn_->setTitleColor(left ? KLPalette::accent() : functionGrey(), UIControlStateNormal);
    messageBtn_->setImage(UIImage::imageNamed(left ? "b2_icon_talk_successful" : "b2_icon_talk"), UIControlStateNormal);
}

void KLFunctionView::updateThanksFee(long fee) {
    // Zero stands for no fee and restores the invitation; a fee of 5 shows "5元".
    thanksfeeBtn_->setTitle(fee != 0 ? std::to_string(fee) + "元" : "感谢费", UIControlStateNormal);
    thanksfeeBtn_->setTitleColor(fee != 0 ? KLPalette::accent() : functionGrey(), UIControlStateNormal);
    thanksfeeBtn_->setImage(UIImage::imageNamed(fee != 0 ? "b2_icon_cost_successful" : "b2_icon_cost"), UIControlStateNormal);
}

// Stores the dictionary even when there is no friend column, so selectedFriend can still compare
// against it. Null, or a dictionary without selectFriendInfo, returns the column to its
// invitation.
void KLFunctionView::setInformFriendDic(const std::optional<ValueDictionary>& dic) {
    informFriendDic_ = dic;
    if (!notiBtn_) return;
    const bool hasFriend = dic && !(*dic)["selectFriendInfo"].isNothing();
    if (hasFriend) {
        const std::string logo = friendText(KLFriendInfoValue(*dic, "logourl"));
        const bool male = KLFriendInfoValue(*dic, "gender").integerValue() == 1;
        // The friend's own picture comes first. Without one the default depends on gender: 1 gives
        // the male picture, any other or missing value the female one.
        const std::string icon = !logo.empty() ? logo : (male ? "F0_default_male_colour" : "F0_default_female_colour");
        std::string name = friendText(KLFriendInfoValue(*dic, "name"));
        if (name.empty()) name = " ";
        notiBtn_->setImageNameAndTitleAndTitleColor(icon, name, KLPalette::accent());
        // Half of the icon's side, 12.5 of 25, makes the picture round.
        notiBtn_->setImgCornerRadius(kFriendIconSide / 2);
    } else {
        notiBtn_->setImageNameAndTitleAndTitleColor("icon_notify_friends_grey", "通知拼友", functionGrey());
    }
}

// Reports the choice when the friend's cid differs from the one now shown, so choosing the same
// friend again is not counted. The comparison must come before setInformFriendDic, which
// overwrites the shown friend. Passing null clears the column without a report.
void KLFunctionView::selectedFriend(const std::optional<ValueDictionary>& dic) {
    if (dic && !(*dic)["selectFriendInfo"].isNothing()) {
        const std::string chosen = friendText(KLFriendInfoValue(*dic, "cid"));
        const std::string shown = informFriendDic_ ? friendText(KLFriendInfoValue(*informFriendDic_, "cid")) : std::string();
        if (chosen != shown) UsageAnalytics::primary()->event("p_inform_friends_order");
    }
    setInformFriendDic(dic);
}

void KLFunctionView::didTapKLButton(const std::shared_ptr<KLButton>&) {
    UsageAnalytics::primary()->event("p_subscribe_noticefriends");
    if (blockAtFriendsTouched_) blockAtFriendsTouched_();
}

void KLFunctionView::thanksFeeAction() {
    UsageAnalytics::primary()->event("p_sub_addtips_city");
    UsageAnalytics::primary()->event("taxi_passenger_addtips");
    if (blockThanksFeeTouched_) blockThanksFeeTouched_();
}

void KLFunctionView::setMessageAction() {
    UsageAnalytics::primary()->event("taxi_passenger_addnotes");
    if (blockSetMessageTouched_) blockSetMessageTouched_();
}

KLNumberChooseMetaDataRef KLFunctionView::metaDataInThanksFeePickerWithRideType(std::int64_t rideType) {
    if (rideType == 7) return alloc<KLNumberChoosePriceMetaData>();
    return alloc<KLNumberChooseInterCityPriceMetaData>();
}

// Does nothing without tip information, since the limits and the step come from it. A fee already
// set is the starting number, cut to a whole one (8.5 becomes 8); otherwise the recommended price
// is.
void KLFunctionView::showPickerWithType(std::int64_t rideType, const std::shared_ptr<KLPriceView>& priceView) {
    auto tips = priceView ? priceView->tipInfoEntity() : nullptr;
    if (!tips) return;
    const std::int64_t value = priceView->thanksfee() > 0 ? static_cast<std::int64_t>(priceView->thanksfee()) : tips->recommend_price;
    // The picker is built on the first call that gets this far and then reused; later calls set
    // its current number. If building fails it stays null, and the next call tries again.
    if (!thanksFeePicker_) {
        auto metaData = metaDataInThanksFeePickerWithRideType(rideType);
        metaData->setMinNum(tips->min);
        metaData->setMaxNum(tips->max);
        metaData->setGranularity(tips->incrby);
        metaData->setCurrentNum(value);
        metaData->setSuggestNum(value);
        metaData->setMinNumberCanSelect(0);
        thanksFeePicker_ = KLSettingChooseView::initWithNumberChooseMetaDataStyle(metaData, KLSettingChooseView::StyleThanksFee);
        if (!thanksFeePicker_) return;
        thanksFeePicker_->setDelegate(self<KLFunctionView>());
        hidePricePickerTF_ = KLBookingSheets::makeHiddenField(self<UIView>(), thanksFeePicker_);
    }
    auto metaData = thanksFeePicker_->metaData();
    if (metaData) metaData->setCurrentNum(value);
    thanksFeePicker_->updateViewWithChooseMetaData(metaData);
    // Giving the hidden field the focus brings the picker up; both choose-view callbacks take the
    // focus away to close it.
    hidePricePickerTF_->becomeFirstResponder();
}

void KLFunctionView::chooseViewDidSelectWithStyle(const std::shared_ptr<KLSettingChooseView>& view, long) {
    if (hidePricePickerTF_) hidePricePickerTF_->resignFirstResponder();
    UsageAnalytics::primary()->event("taxi_passenger_addtips_success");
    // Hands the number to the owner and does not redraw the fee column, which changes through
    // updateThanksFee.
    if (blockThanksFeeSetted_ && view) blockThanksFeeSetted_(static_cast<double>(view->currentNum()));
}

// Closes the picker and passes no fee on, so the earlier one stands.
void KLFunctionView::chooseViewDidCancel(const std::shared_ptr<KLSettingChooseView>&) {
    if (hidePricePickerTF_) hidePricePickerTF_->resignFirstResponder();
}

// Takes over a finished message, replacing its four parts. The setters for text, voice and address
// each redraw the column, and in between old and new parts are mixed; the look is final after the
// last call. With an empty text, no voice and no address the column goes back to its invitation.
void KLFunctionView::messageDidFinishedVoiceRecordDurationURL(const std::string& text, const std::optional<NSData>& voice,
                                                              double duration, const std::optional<std::string>& url) {
    setInitiatorComment(text);
    setVoiceMessage(voice);
    setDuration(duration);
    setVoiceURL(url);
}
