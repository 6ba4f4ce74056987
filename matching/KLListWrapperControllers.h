#pragma once
// Two paged containers of the passenger-facing lists.
//
// KLSceneListWrapperController (the tourism search's "全部行程"): "车主" (drivers' routes to
// the scene) and "乘客" (passengers' orders, opened in the container's role); the page view
// "PassengerSceneList" for role 1, else "DriverSceneList"; while nobody is logged in a log-in
// prompt covers the pages (showLoginViewIfNeeded).
//
// KLPassengerNearbyOrderController ("附近出发的拼友", from the passenger home): "车主" (nearby
// drivers' routes) and "乘客" (nearby passengers' orders) under a white bar. Each page has a
// booking bar across its top ("马上下单，推送给更多车主" / "马上下单，邀请更多车主接单") whose
// button pushes the booking form for an other same-city trip (type 3).

#include <cstdint>
#include <memory>

#include "ui/screens/KLSegementController.h"

class KLLoginView;

class KLSceneListWrapperController : public KLSegementController {
public:
    void initWithRole(std::int64_t role);
    std::int64_t role() const { return role_; }
    const std::shared_ptr<KLLoginView>& loginView() const { return loginView_; }

    void showLoginViewIfNeeded();
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    std::int64_t role_ = 1;
    std::shared_ptr<KLLoginView> loginView_;
};

class KLPassengerNearbyOrderController : public KLSegementController {
public:
    static constexpr std::int64_t kBookingRideType = 3;

    void init() override;
    void viewDidLoad() override;
    UIViewRef makePageHeader(long page) override;
    // The booking form of an other same-city trip, pushed.
    void openBooking();
};
