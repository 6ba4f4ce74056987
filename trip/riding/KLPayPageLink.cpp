#include "trip/riding/KLPayPageLink.h"

#include <utility>

#include "core/model/RideEntity.h"
#include "platform/foundation/base/NSObject.h"

#if __has_include("payment/pay/KLPayChooseViewController.h")
#include "payment/pay/KLPayChooseViewController.h"
#define KELO_TRIP_HAS_PAY_PAGE 1
#endif

namespace {

#ifdef KELO_TRIP_HAS_PAY_PAGE
class PayPageRelay : public NSObject, public PayControllerDelegate {
public:
    std::function<void()> finished;
    void PayFinished() override {
        if (finished) finished();
    }
};
#endif

UIViewControllerRef payModulePage([[maybe_unused]] const std::shared_ptr<RideEntity>& ride,
                                  [[maybe_unused]] std::function<void()> finished,
                                  [[maybe_unused]] std::shared_ptr<NSObject>& delegateHolder) {
#ifdef KELO_TRIP_HAS_PAY_PAGE
    auto relay = alloc<PayPageRelay>();
    relay->finished = std::move(finished);
    auto page = alloc<KLPayChooseViewController>();
    page->init();
    page->setRideEntity(ride);
    page->setPayDelegate(relay);
    delegateHolder = relay;
    return page;
#else
    return nullptr;
#endif
}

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

#undef KELO_TRIP_HAS_PAY_PAGE
