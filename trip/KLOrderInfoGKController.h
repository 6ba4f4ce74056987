#pragma once
// The entry to an order's detail: the ride's id and the role the user sees it in (1 passenger,
// 2 driver), the kind of list the driver came from (sent with a grab) and the driver's ride the
// order may join.
// Later work fills the screen; what other screens and the router rely on is here.

#include <string>

#include "trip/KLOrderInfoBaseController.h"

class KLOrderInfoGKController : public KLOrderInfoBaseController {
public:
    std::string orderRideId() const override { return rid_; }
    const std::string& rid() const { return rid_; }
    void setRid(std::string value) { rid_ = std::move(value); }
    long role() const { return role_; }
    void setRole(long value) { role_ = value; }
    long fromType() const { return fromType_; }
    void setFromType(long value) { fromType_ = value; }
    const std::string& insert() const { return insert_; }
    void setInsert(std::string value) { insert_ = std::move(value); }

    void viewDidLoad() override;

private:
    std::string rid_;
    long role_ = 1;
    long fromType_ = 0;
    std::string insert_;
};
