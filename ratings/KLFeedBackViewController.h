#pragma once
// The anonymous complaint about the other party of a ride ("匿名投诉"), in its least form: made
// for the complainer's role (2 driver, anything else passenger) and a ride, told whether a
// complaint was already filed, titled. Later work adds the form and the filed complaint.

#include <cstdint>

#include "shell/screens/KLBaseController.h"

class KLFeedBackViewController : public KLBaseController {
public:
    void initWithUserRole(long role);
    long userRole() const { return role_; }
    std::int64_t ride_id() const { return rideId_; }
    void setRide_id(std::int64_t rideId) { rideId_ = rideId; }
    bool isFeedBack() const { return isFeedBack_; }
    void setIsFeedBack(bool filed) { isFeedBack_ = filed; }

    void viewDidLoad() override;

private:
    long role_ = 1;
    std::int64_t rideId_ = 0;
    bool isFeedBack_ = false;
};
