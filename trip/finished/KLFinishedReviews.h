#pragma once
// What the finished pages take from the ratings subsystem: the view of one review
// (KLRideJudgeView: stars, the three service tags, the text) and the rating screen
// (KLJudgeViewController) for a ride and role, observed by the page and aimed at the other
// party when its cid is known.

#include <memory>
#include <string>

#include "platform/foundation/values/Json.h"
#include "platform/uikit/controllers/UIViewController.h"

class KLFinishedMainController;

namespace KLFinishedReviews {

// The review's view, `width` wide and 60 high before layout.
UIViewRef judgeView(CGFloat width, const Json& review);

// The rating screen, or nullptr when there is none to open.
UIViewControllerRef judgeScreen(const std::string& rideId, long role, const std::string& targetCid,
                                const std::weak_ptr<KLFinishedMainController>& observer);

}  // namespace KLFinishedReviews
