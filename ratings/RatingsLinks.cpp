// The rating screen of a ride, the view of one review (the viewer's own: the ride's kept rating
// text goes) and the complaint form, which the order pages open;
// the blacklist, which the app syncs when it comes back to the foreground.

#include <utility>

#include "platform/foundation/base/Hooks.h"
#include "ratings/KLFeedBackViewController.h"
#include "ratings/KLJudgeViewController.h"
#include "ratings/KLRideJudgeView.h"
#include "ratings/KLUserManager.h"
#include "shell/links/KLLinks.h"

namespace {

class RatedRelay : public NSObject, public KLJudgeObserver {
public:
    explicit RatedRelay(std::function<void()> rated) : rated_(std::move(rated)) {}
    void judgeSuccess() override {
        if (rated_) rated_();
    }

private:
    std::function<void()> rated_;
};

[[maybe_unused]] const bool kRatingsLinksInstalled = platform::registerBootHook("RatingsLinks", 0, [] {
    auto& links = KLLinks::table();
    links.ratingScreen.install([](const KLRatingLink& link) -> UIViewControllerRef {
        auto relay = alloc<RatedRelay>(link.rated);
        auto screen = alloc<KLJudgeViewController>();
        screen->initWithRideAndRole(link.rideId, link.role);
        screen->setJudgeObserver(relay);
        if (!link.targetCid.empty()) screen->setJudgeTargetCid(link.targetCid);
        if (link.listener) *link.listener = relay;
        return screen;
    });
    links.rideReview.install([](double width, const Json& review) -> UIViewRef {
        KLJudgeViewController::ratingShown(review);
        auto view = alloc<KLRideJudgeView>();
        view->initWithFrame(CGRectMake(0, 0, width, 60));
        view->setJudge(review);
        return view;
    });
    links.complaintForm.install([](const KLComplaintLink& link) -> UIViewControllerRef {
        auto form = alloc<KLFeedBackViewController>();
        form->init();
        form->setUserRole(link.role);
        form->setRide_id(link.rideId);
        form->setIsFeedBack(link.filed);
        return form;
    });
});

}  // namespace
