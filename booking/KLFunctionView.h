#pragma once
// The bar under a passenger's booking form: notify a carpool friend ("通知拼友"), a thanks fee
// for the driver ("感谢费") and a free message ("自由留言"), in three columns (two on the goods
// form, without the message). Each column shows its state: the friend's avatar and name, the
// fee "%@元", "已留言" for a text or a voice note. The presenters answer the columns' blocks
// (the friend chooser, the fee chooser through showPickerWithType, the message screen, whose
// delegate this bar is) and read the choices from the bar when they book. Showing the bar
// shows, once per installation, the hint that messages can now be spoken (the key is shared
// with the route form's message button).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "booking/KLLeaveMessageController.h"
#include "booking/KLSettingChooseView.h"
#include "booking/KLVoiceInformGuide.h"
#include "platform/foundation/values/NSData.h"
#include "platform/foundation/values/Value.h"
#include "platform/uikit/text/UITextField.h"
#include "platform/uikit/view/UIView.h"
#include "shell/links/KLLinks.h"
#include "ui/media/KLButton.h"

class CustomButton;
class KLPriceView;

class KLFunctionView : public UIView,
                       public KLButtonDelegate,
                       public KLSettingChooseDelegate,
                       public KLMessageDelegate,
                       public KLSelectFriendSegmentControllerDelegate {
public:
    using Block = std::function<void()>;
    using FeeBlock = std::function<void(double fee)>;
    static constexpr CGFloat kColumnHeight = 50;

    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;
    void awakeFromNib() override;

    void setHidden(bool hidden) override;
    bool needShowLeaveMessage() const { return needShowLeaveMessage_; }
    void setNeedShowLeaveMessage(bool on);
    // Off stops the notify column from reacting; on changes nothing.
    void setInformBtnEnable(bool enable);

    const std::optional<std::string>& initiatorComment() const { return initiatorComment_; }
    void setInitiatorComment(const std::optional<std::string>& text);
    const std::optional<ValueDictionary>& informFriendDic() const { return informFriendDic_; }
    void setInformFriendDic(const std::optional<ValueDictionary>& dic);
    const std::optional<NSData>& voiceMessage() const { return voiceMessage_; }
    void setVoiceMessage(const std::optional<NSData>& data);
    const std::optional<std::string>& voiceURL() const { return voiceURL_; }
    void setVoiceURL(const std::optional<std::string>& url);
    double duration() const { return duration_; }
    void setDuration(double seconds) { duration_ = seconds; }
    bool needSetPersonal() const { return needSetPersonal_; }
    void setNeedSetPersonal(bool on) { needSetPersonal_ = on; }

    void setBlockThanksFeeSetted(FeeBlock block) { blockThanksFeeSetted_ = std::move(block); }
    void setBlockThanksFeeTouched(Block block) { blockThanksFeeTouched_ = std::move(block); }
    void setBlockAtFriendsTouched(Block block) { blockAtFriendsTouched_ = std::move(block); }
    void setBlockSetMessageTouched(Block block) { blockSetMessageTouched_ = std::move(block); }

    // The fee chooser: the small tip table for ride type 7, the large one for the others.
    static KLNumberChooseMetaDataRef metaDataInThanksFeePickerWithRideType(std::int64_t rideType);
    void showPickerWithType(std::int64_t rideType, const std::shared_ptr<KLPriceView>& priceView);
    void updateThanksFee(long fee);
    void checkLeavedMessage();
    // The friend chooser's answer (nullopt clears the friend).
    void selectedFriend(const std::optional<ValueDictionary>& dic) override;
    // The hint of a bar goes when the bar leaves its window (its screen left or covered).
    void willMoveToWindow(const std::shared_ptr<UIWindow>& newWindow) override;

    void thanksFeeAction();
    void setMessageAction();
    void layoutSubviews() override;

    void didTapKLButton(const std::shared_ptr<KLButton>& button) override;
    void chooseViewDidSelectWithStyle(const std::shared_ptr<KLSettingChooseView>& view, long style) override;
    void chooseViewDidCancel(const std::shared_ptr<KLSettingChooseView>& view) override;
    void messageDidFinishedVoiceRecordDurationURL(const std::string& text, const std::optional<NSData>& voice, double duration,
                                                  const std::optional<std::string>& url) override;
    void voiceMessageNeedSetToPersonal(bool needSet) override { needSetPersonal_ = needSet; }

    const KLButtonRef& notiBtn() const { return notiBtn_; }
    const std::shared_ptr<CustomButton>& thanksfeeBtn() const { return thanksfeeBtn_; }
    const std::shared_ptr<CustomButton>& messageBtn() const { return messageBtn_; }
    const UIViewRef& seperatedLine1() const { return seperatedLine1_; }
    const UIViewRef& seperatedLine2() const { return seperatedLine2_; }
    const KLSettingChooseViewRef& thanksFeePicker() const { return thanksFeePicker_; }
    const UITextFieldRef& hidePricePickerTF() const { return hidePricePickerTF_; }

private:
    void commonInit();

    FeeBlock blockThanksFeeSetted_;
    Block blockThanksFeeTouched_;
    Block blockAtFriendsTouched_;
    Block blockSetMessageTouched_;
    std::optional<std::string> initiatorComment_;
    std::optional<ValueDictionary> informFriendDic_;
    std::optional<NSData> voiceMessage_;
    std::optional<std::string> voiceURL_;
    double duration_ = 0;
    bool needSetPersonal_ = false;
    bool needShowLeaveMessage_ = true;
    KLButtonRef notiBtn_;
    std::shared_ptr<CustomButton> thanksfeeBtn_;
    std::shared_ptr<CustomButton> messageBtn_;
    UIViewRef seperatedLine1_;
    UIViewRef seperatedLine2_;
    UITextFieldRef hidePricePickerTF_;
    KLSettingChooseViewRef thanksFeePicker_;
    KLVoiceInformGuide voiceGuide_;
};
using KLFunctionViewRef = std::shared_ptr<KLFunctionView>;

// A field of the chosen friend's record ("selectFriendInfo" of the friend dictionary), which
// may be a dictionary or a record object; nil when absent.
Value KLFriendInfoValue(const ValueDictionary& friendDic, std::string_view key);
