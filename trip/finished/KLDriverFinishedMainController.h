#pragma once
// The driver's finished order: the passenger's page mirrored ("我给Ta的评价" is the first of
// "passenger_review_list", role 2, the rated user "passenger_user_info"), plus the free ride:
// while "free_ride_state" is 1 the button "免单" floats 70 above the content's bottom; it asks
// first (naming the passenger when the record has one) and "确定" sends "/BookingDriver/freeRide".
// Only a code 0 hides the button and turns the fee icon free; another code toasts the server's
// message (none when empty); a failed or empty reply changes nothing. The order is not
// reloaded: the next reload follows the server's "free_ride_state".

#include <memory>

#include "trip/finished/KLFinishedMainController.h"
#include "ui/KLAlertView.h"

class KLDriverFinishedMainController : public KLFinishedMainController, public KLAlertDelegate {
public:
    static constexpr const char* kFreeRidePath = "/BookingDriver/freeRide";
    static constexpr CGFloat kFreeRideBottom = 70;

    bool isFreeRide() const;
    const std::shared_ptr<UIButton>& freeRideButton();

    void installConstraints() override;
    void judgeSuccess() override;

    void freeRide();
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;
    void _freeRide();

protected:
    const char* toTaListKey() const override { return "passenger_review_list"; }
    const char* toMeListKey() const override { return "driver_review_list"; }
    const char* ratedUserKey() const override { return "passenger_user_info"; }
    long roleType() const override { return 2; }
    void addOwnViews(const std::shared_ptr<UIScrollView>& scroll) override;

private:
    std::shared_ptr<UIButton> freeRideButton_;
};
