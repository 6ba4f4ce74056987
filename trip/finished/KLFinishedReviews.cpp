#include "trip/finished/KLFinishedReviews.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/view/UIView.h"
#include "trip/finished/KLFinishedMainController.h"

namespace KLFinishedReviews {

UIViewRef judgeView(CGFloat width, const Json& review) {
    (void)review;
    UIViewRef view;
    if (Class cls = NSClassFromString("KLRideJudgeView"); cls && cls->canCreate()) view = std::dynamic_pointer_cast<UIView>(cls->create());
    if (!view) view = alloc<UIView>();
    view->initWithFrame(CGRectMake(0, 0, width, 60));
    return view;
}

UIViewControllerRef judgeScreen(const std::string& rideId, long role, const std::string& targetCid,
                                const std::weak_ptr<KLFinishedMainController>& observer) {
    (void)rideId;
    (void)role;
    (void)targetCid;
    (void)observer;
    return nullptr;
}

}  // namespace KLFinishedReviews
