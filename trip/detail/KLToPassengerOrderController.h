#pragma once
// A passenger's view of another passenger's order (opened from the passenger side, role 1):
// the to-passenger factory and no bar item. It only carries the viewer's own ride and line
// from the entry to its content.

#include <memory>

#include "trip/KLOrderInfoBaseController.h"

class KLToPassengerOrderController : public KLOrderInfoBaseController {
public:
    KLToPassengerOrderController();

    Json fromRide() const override;
    void setFromRide(const Json& ride) override;
    std::shared_ptr<MapLineEntity> accessoryLine() const override { return accessoryLine_; }
    void setAccessoryLine(const std::shared_ptr<MapLineEntity>& line) override { accessoryLine_ = line; }

    void initLayout() override;

private:
    std::shared_ptr<Json> fromRide_;
    std::shared_ptr<MapLineEntity> accessoryLine_;
};
