#pragma once
// The leave-a-message row of the route publishing forms: the driver's text and voice message
// for the route, shown as "已留言" (orange, the ticked bubble) once either is there, else
// "添加留言" (grey). The message editor reports back here (the row is its delegate); a touch on
// the row runs the owner's block. Once per installation the row points out that messages can
// be voice (the booking function bar's hint, whose key the two share).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "booking/KLVoiceInformGuide.h"
#include "platform/foundation/values/NSData.h"
#include "platform/uikit/view/UIView.h"
#include "shell/links/KLMessageEditorLink.h"

class UIButton;
class UIImageView;

class KLMessageLeaveView : public UIView, public KLMessageDelegate {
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
    // The one-time voice hint under the row's button (while the row is on screen); true when
    // it was shown now. It goes when the row leaves its window (its form left or covered).
    bool showPopoverView();
    void willMoveToWindow(const std::shared_ptr<UIWindow>& newWindow) override;
    void messageLeaveAction();

    // From the message editor: the text, then the voice, then its length (the URL is unused).
    void messageDidFinishedVoiceRecordDurationURL(const std::string& text, const std::optional<NSData>& voice, double duration,
                                                 const std::optional<std::string>& url) override;
    void voiceMessageNeedSetToPersonal(bool on) override { needSetPersonal_ = on; }

    const std::shared_ptr<UIImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<UIButton>& msgLeaveBtn() const { return msgLeaveBtn_; }

private:
    std::optional<std::string> message_;
    std::optional<NSData> voiceMessage_;
    double duration_ = 0;
    bool needSetPersonal_ = false;
    std::function<void()> blockMessageLeaveTouch_;
    std::shared_ptr<UIImageView> iconView_;
    std::shared_ptr<UIButton> msgLeaveBtn_;
    KLVoiceInformGuide voiceGuide_;
};
