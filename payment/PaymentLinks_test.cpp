// The pay page as the trip's pay bar opens it through the links: made for the ride, and its
// confirmed payment told to the caller for as long as the caller keeps the listener; the cost
// breakdown as the finished order pages open it.

#include <gtest/gtest.h>

#include "core/model/RideEntity.h"
#include "payment/bills/KLOrderCostBreakdownController.h"
#include "payment/pay/KLPayChooseViewController.h"
#include "shell/links/KLLinks.h"
#include "tests/support/PlatformTest.h"

namespace {

using PaymentLinks = kelotest::PlatformTest;

TEST_F(PaymentLinks, ThePayPageTellsAConfirmedPaymentWhileTheCallerKeepsTheListener) {
    auto ride = alloc<RideEntity>();
    ride->_id = 8812;
    int paid = 0;
    std::shared_ptr<NSObject> listener;
    auto page = std::dynamic_pointer_cast<KLPayChooseViewController>(
        KLLinks::payPage({.ride = ride, .paid = [&] { ++paid; }, .listener = &listener}));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->rideEntity(), ride);
    ASSERT_TRUE(listener);
    auto delegate = page->payDelegate();
    ASSERT_TRUE(delegate);
    EXPECT_EQ(std::dynamic_pointer_cast<NSObject>(delegate), listener);
    delegate->PayFinished();
    EXPECT_EQ(paid, 1);
    delegate.reset();
    listener.reset();
    EXPECT_FALSE(page->payDelegate());
}

TEST_F(PaymentLinks, ACallerThatKeepsNoListenerStillGetsThePage) {
    auto page = std::dynamic_pointer_cast<KLPayChooseViewController>(KLLinks::payPage({.ride = alloc<RideEntity>()}));
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->payDelegate());
}

TEST_F(PaymentLinks, TheCostBreakdownIsOfTheRideInTheViewersRole) {
    struct Row {
        const char* viewer;
        KLCostBreakdownLink link;
    };
    const Row rows[] = {
        {"a passenger, a shared ride", {.rideId = "9007199254740993", .role = 1, .multiRide = true}},
        {"a driver, a plain ride", {.rideId = "8812", .role = 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.viewer);
        auto breakdown = std::dynamic_pointer_cast<KLOrderCostBreakdownController>(KLLinks::costBreakdown(row.link));
        ASSERT_TRUE(breakdown);
        EXPECT_EQ(breakdown->rideId(), row.link.rideId);
        EXPECT_EQ(breakdown->roleType(), row.link.role);
        EXPECT_EQ(breakdown->isMultiRideSuccess(), row.link.multiRide);
    }
}

}  // namespace
