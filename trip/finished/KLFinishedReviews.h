#pragma once
// What the finished pages take from the ratings subsystem: the view of one review
// (KLRideJudgeView: stars, the three service tags, the text) and the rating screen
// (KLJudgeViewController) for a ride and role, observed by the page and aimed at the other
// party when its cid is known.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/values/Json.h"
#include "platform/uikit/controllers/UIViewController.h"

namespace KLFinishedReviews {

// The review's view, `width` wide and 60 high before layout.
UIViewRef judgeView(CGFloat width, const Json& review);

// The rating screen for the ride and role, its observer the page (told judgeSuccess), aimed at
// the target when one is known.
// `observer` receives the screen's judgeSuccess; the caller keeps it as long as it listens.
UIViewControllerRef judgeScreen(const std::string& rideId, long role, const std::string& targetCid,
                                const std::shared_ptr<NSObject>& observer);
// An observer for judgeScreen that calls `success`.
std::shared_ptr<NSObject> judgeObserver(std::function<void()> success);

}  // namespace KLFinishedReviews
