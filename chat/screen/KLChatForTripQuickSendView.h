#pragma once
// The send-this-trip bar at the top of the chat: the date and the start and end of the chat's
// ride, with an orange-framed send button the chat screen wires. close removes it.

#include <memory>

#include "platform/uikit/view/UIView.h"

class RideEntity;
class UIButton;
class UILabel;

class KLChatForTripQuickSendView : public UIView {
public:
    static constexpr CGFloat kHeight = 56;
    static constexpr const char* kSendTitle = "发送行程";
    static constexpr CGFloat kSendFontSize = 13;

    void initWithFrame(const CGRect& frame) override;
    // As the scene wakes it: the screen's width, the send button's frame and colours.
    void awakeFromNib() override;

    const std::shared_ptr<UILabel>& dateLabel() const { return dateLabel_; }
    const std::shared_ptr<UILabel>& startAddressLabel() const { return startAddressLabel_; }
    const std::shared_ptr<UILabel>& endAddressLabel() const { return endAddressLabel_; }
    const std::shared_ptr<UIButton>& sendBtn() const { return sendBtn_; }
    const std::shared_ptr<RideEntity>& rideEntity() const { return rideEntity_; }
    void setRideEntity(std::shared_ptr<RideEntity> ride);
    void close();

private:
    std::shared_ptr<UILabel> dateLabel_;
    std::shared_ptr<UILabel> startAddressLabel_;
    std::shared_ptr<UILabel> endAddressLabel_;
    std::shared_ptr<UIButton> sendBtn_;
    std::shared_ptr<RideEntity> rideEntity_;
};
