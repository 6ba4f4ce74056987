/*
 * Declares a button that carries a voice note's data, address and length for the form around it.
 * The data and the address decide what the row shows, so their setters update the views; the
 * length is merely kept for the form to read back.
 */
#pragma once
// The "语音留言" row of message forms: "点击录制" while it holds no note, a voice icon once it
// holds a recorded note (data) or an uploaded one (an address).

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/values/NSData.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"

class KLVoiceMsgButton : public UIButton {
public:
    void initWithFrame(const CGRect& frame) override;
    void layoutSubviews() override;

    const std::optional<NSData>& voiceData() const { return voiceData_; }
    void setVoiceData(std::optional<NSData> data);
    const std::optional<std::string>& URL() const { return url_; }
    void setURL(std::optional<std::string> url);
    double duration() const { return duration_; }
    // No refresh follows, because the row does not display the length.
    void setDuration(double seconds) { duration_ = seconds; }

    const std::shared_ptr<UILabel>& noticeTextLabel() const { return noticeTextLabel_; }
    const std::shared_ptr<UIImageView>& arrowView() const { return arrowView_; }
    const std::shared_ptr<UIImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<UILabel>& recordTextLabel() const { return recordTextLabel_; }

private:
    // Must run after each change of voiceData_ or url_, or the row keeps showing its former state.
    void refresh();

    std::optional<NSData> voiceData_;
    // Independent of voiceData_: setting one leaves the other as it was.
    std::optional<std::string> url_;
    double duration_ = 0;
    std::shared_ptr<UILabel> noticeTextLabel_;
    std::shared_ptr<UIImageView> arrowView_;
    std::shared_ptr<UIImageView> iconView_;
    std::shared_ptr<UILabel> recordTextLabel_;
};
using KLVoiceMsgButtonRef = std::shared_ptr<KLVoiceMsgButton>;
