#pragma once
// The content of the two chat cards, 120 points high each.
// - RichMsgViewForTrip: the departure as the day-and-time text ("今天(周三)12:00"), the start
//   and the end of the trip body; a message without a body leaves the view as it was.
// - RichMsgViewForPOI: the short address (the long one when the short is empty) after one
//   blank for an own card and two for a received one, and the static map of the point: the
//   map service's "/staticimage" (421 × 240, zoom 15, the point as centre and marker) with the
//   marker picture of the static-file host; the current picture stays until the map arrives.

#include <memory>
#include <string>

#include "chat/cells/RichMsgBaseView.h"

class UIButton;
class UIImageView;
class UILabel;

class RichMsgViewForTrip : public UIView, public RichMsgContentProtocol {
public:
    void initWithFrame(const CGRect& frame) override;
    static CGFloat contentHeight() { return 120; }
    void updateViewWithMsgChatSessionDirection(const MessageInfoEntityRef& message, const std::shared_ptr<KLChatSession>& session,
                                               std::int64_t direction) override;
    void layoutSubviews() override;

    const std::shared_ptr<UILabel>& tripDateLabel() const { return tripDateLabel_; }
    const std::shared_ptr<UILabel>& tripStartAddressLabel() const { return tripStartAddressLabel_; }
    const std::shared_ptr<UILabel>& tripEndAddressLabel() const { return tripEndAddressLabel_; }
    const std::shared_ptr<UIButton>& checkTripButton() const { return checkTripButton_; }

private:
    std::shared_ptr<UILabel> tripDateLabel_;
    std::shared_ptr<UILabel> tripStartAddressLabel_;
    std::shared_ptr<UILabel> tripEndAddressLabel_;
    std::shared_ptr<UIImageView> startDot_;
    std::shared_ptr<UIImageView> endDot_;
    std::shared_ptr<UIButton> checkTripButton_;
};

class RichMsgViewForPOI : public UIView, public RichMsgContentProtocol {
public:
    void initWithFrame(const CGRect& frame) override;
    static CGFloat contentHeight() { return 120; }
    void updateViewWithMsgChatSessionDirection(const MessageInfoEntityRef& message, const std::shared_ptr<KLChatSession>& session,
                                               std::int64_t direction) override;
    void layoutSubviews() override;

    // The static map picture of a point.
    static std::string staticImageAddress(double latitude, double longitude);

    const std::shared_ptr<UIImageView>& poiImageView() const { return poiImageView_; }
    const std::shared_ptr<UILabel>& addressLabel() const { return addressLabel_; }

private:
    std::shared_ptr<UIImageView> poiImageView_;
    std::shared_ptr<UILabel> addressLabel_;
};
