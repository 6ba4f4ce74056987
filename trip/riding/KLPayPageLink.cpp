/*
 * Makes the payment page through one replaceable maker, so that callers need not know who builds
 * it. An installed maker takes over completely; otherwise the payment module's page is built here,
 * with a relay object turning its delegate call into the caller's callback.
 */
#include "trip/riding/KLPayPageLink.h"

#include <utility>

#include "core/model/RideEntity.h"
#include "platform/foundation/base/NSObject.h"

#include "payment/pay/KLPayChooseViewController.h"

namespace {

class PayPageRelay : public NSObject, public PayControllerDelegate {
public:
    std::function<void()> finished;
    void PayFinished() override {
        if (finished) finished();
    }
};

UIViewControllerRef payModulePage(const std::shared_ptr<RideEntity>& ride, std::function<void()> finished,
                                  std::shared_ptr<NSObject>& delegateHolder) {
    auto relay = alloc<PayPageRelay>();
    relay->finished = std::move(finished);
    auto page = alloc<KLPayChooseViewController>();
    page->init();
    page->setRideEntity(ride);
    page->setPayDelegate(relay);
    // Without this owner the relay would be destroyed on return and PayFinished would reach
    // nobody.
    delegateHolder = relay;
    return page;
}

// A function-local static, so the maker exists at first use whatever the initialisation order.
KLPayPageLink::Maker& payPageMaker() {
    static KLPayPageLink::Maker maker;
    return maker;
}

}  // namespace

namespace KLPayPageLink {

UIViewControllerRef makePage(const std::shared_ptr<RideEntity>& ride, std::function<void()> finished,
                             std::shared_ptr<NSObject>& delegateHolder) {
    if (payPageMaker()) return payPageMaker()(ride, std::move(finished), delegateHolder);
    return payModulePage(ride, std::move(finished), delegateHolder);
}

void setMaker(Maker maker) { payPageMaker() = std::move(maker); }

}  // namespace KLPayPageLink

