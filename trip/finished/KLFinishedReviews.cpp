/*
 * Builds the review view and rating screen from the ratings classes, and wraps a plain callback as
 * the observer object that screen expects.
 */
#include "trip/finished/KLFinishedReviews.h"

#include "platform/foundation/base/NSError.h"
#include "ratings/KLJudgeViewController.h"
#include "ratings/KLRideJudgeView.h"

namespace {

// Adapts a function to KLJudgeObserver, so the listener need not implement the interface itself.
// An empty function makes the notification do nothing.
class FinishedJudgeObserver : public NSObject, public KLJudgeObserver {
public:
    explicit FinishedJudgeObserver(std::function<void()> success) : success_(std::move(success)) {}
    void judgeSuccess() override {
        if (success_) success_();
    }

private:
    std::function<void()> success_;
};

}  // namespace

namespace KLFinishedReviews {

std::shared_ptr<NSObject> judgeObserver(std::function<void()> success) {
    return std::make_shared<FinishedJudgeObserver>(std::move(success));
}

UIViewRef judgeView(CGFloat width, const Json& review) {
    auto view = alloc<KLRideJudgeView>();
    view->initWithFrame(CGRectMake(0, 0, width, 60));
    view->setJudge(review);
    return view;
}

// The screen is given its ride and role before the observer and target. An empty cid skips
// setJudgeTargetCid, leaving the screen without a chosen target.
UIViewControllerRef judgeScreen(const std::string& rideId, long role, const std::string& targetCid,
                                const std::shared_ptr<NSObject>& observer) {
    auto screen = alloc<KLJudgeViewController>();
    screen->initWithRideAndRole(rideId, role);
    screen->setJudgeObserver(observer);
    if (!targetCid.empty()) screen->setJudgeTargetCid(targetCid);
    return screen;
}

}  // namespace KLFinishedReviews
