#pragma once
// The passenger's cancelled order: "03月15日 08:30,您取消了订单" and "重新预约", which books the
// same trip again: the stack becomes the first screen and the booking host given the old
// order as its rebook entity and its ride type.

#include "trip/finished/KLCancelledMainController.h"

class KLPassengerCancelledMainController : public KLCancelledMainController {
public:
    void reorder();

protected:
    std::string timeText(const std::string& when) const override { return when + ",您取消了订单"; }
    std::string actionTitle() const override { return "重新预约"; }
    CGFloat actionWidth() const override { return 120; }
    void performAction() override { reorder(); }
};
