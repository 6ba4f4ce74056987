#pragma once
// The leave-a-message row of the route publishing forms: the driver's text and voice message
// for the route, shown as "已留言" (orange, the ticked bubble) once either is there, else
// "添加留言" (grey). The message editor reports back here; a touch on the row runs the owner's
// block. Once per installation the row points out that messages can be voice
// ("com.kelorusomi.voiceInformGuide", shared with the booking form's function bar).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/values/NSData.h"
#include "platform/uikit/view/UIView.h"

class UIButton;
class UIImageView;
class KLPopoverView;

inline constexpr const char* kVoiceInformGuideKey = "com.kelorusomi.voiceInformGuide";

class KLMessageLeaveView : public UIView {
public:
    void initWithFrame(const CGRect& frame) override;

    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> message);
    const std::optional<NSData>& voiceMessage() const { return voiceMessage_; }
    void setVoiceMessage(std::optional<NSData> voice);
    double duration() const { return duration_; }
    void setDuration(double seconds) { duration_ = seconds; }
    bool needSetPersonal() const { return needSetPersonal_; }
    void setNeedSetPersonal(bool on) { needSetPersonal_ = on; }
    void setBlockMessageLeaveTouch(std::function<void()> block) { blockMessageLeaveTouch_ = std::move(block); }

    // A message counts as left with a non-empty text or any voice data.
    bool hasLeftMessage() const;
    void checkLeavedMessage();
    // The one-time voice hint under the row's button.
    void showPopoverView();
    void messageLeaveAction();

    // From the message editor: the text, then the voice, then its length (the URL is unused).
    void messageDidFinishedVoiceRecordDurationURL(const std::optional<std::string>& text, const std::optional<NSData>& voice,
                                                 double duration, const std::optional<std::string>& url);
    void voiceMessageNeedSetToPersonal(bool on) { needSetPersonal_ = on; }

    const std::shared_ptr<UIImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<UIButton>& msgLeaveBtn() const { return msgLeaveBtn_; }
    const std::shared_ptr<KLPopoverView>& popover() const { return popover_; }

private:
    std::optional<std::string> message_;
    std::optional<NSData> voiceMessage_;
    double duration_ = 0;
    bool needSetPersonal_ = false;
    std::function<void()> blockMessageLeaveTouch_;
    std::shared_ptr<UIImageView> iconView_;
    std::shared_ptr<UIButton> msgLeaveBtn_;
    std::shared_ptr<KLPopoverView> popover_;
};
