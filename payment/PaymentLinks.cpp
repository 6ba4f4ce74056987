// The payment page of an order, which the trip's pay bar opens, and the cost breakdown of a
// finished one.

#include <utility>

#include "payment/bills/KLOrderCostBreakdownController.h"
#include "payment/pay/KLPayChooseViewController.h"
#include "platform/foundation/base/Hooks.h"
#include "shell/links/KLLinks.h"

namespace {

// Turns a plain callback into the pay page's delegate. It is an NSObject so that the caller can
// hold it as the link's listener, and an empty callback is skipped.
class PaidRelay : public NSObject, public PayControllerDelegate {
public:
    explicit PaidRelay(std::function<void()> paid) : paid_(std::move(paid)) {}
    void PayFinished() override {
        if (paid_) paid_();
    }

private:
    std::function<void()> paid_;
};

// The constant exists for its initializer, which registers the hook; the links are filled in when
// that hook runs.
[[maybe_unused]] const bool kPaymentLinksInstalled = platform::registerBootHook("PaymentLinks", 0, [] {
    auto& links = KLLinks::table();
    links.payPage.install([](const KLPayPageLink& link) -> UIViewControllerRef {
        auto relay = alloc<PaidRelay>(link.paid);
        auto page = alloc<KLPayChooseViewController>();
        page->init();
        page->setRideEntity(link.ride);
        page->setPayDelegate(relay);
        // The page does not keep its delegate alive, so the caller's listener must. Without a
        // listener the relay ends when this function returns, and the page opens with no one to
        // tell of the payment.
        if (link.listener) *link.listener = relay;
        return page;
    });
    links.costBreakdown.install([](const KLCostBreakdownLink& link) -> UIViewControllerRef {
        auto breakdown = alloc<KLOrderCostBreakdownController>();
        breakdown->init();
        breakdown->setRideId(link.rideId);
        breakdown->setRoleType(link.role);
        breakdown->setIsMultiRideSuccess(link.multiRide);
        return breakdown;
    });
});

}  // namespace
