// The screens of the app's URLs, by route (KLURLHandler holds the routes and what their queries
// may set). A screen of a class the app includes is made from that class; a storyboard scene
// from the checked list of names. Installed when the app boots, and again after tests reset.

#include "app/routing/KLAppRoutes.h"

#include "app/start/AppScreens.h"
#include "certification/KLAuthenticationPhotoViewController.h"
#include "map/KLPanoController.h"
#include "matching/KLAttentionOrderListController.h"
#include "matching/KLBookOrderWraperController.h"
#include "matching/KLMultiRideListController.h"
#include "matching/KLRouteSearchWrapController.h"
#include "payment/coupon/KLDiscountViewController.h"
#include "platform/foundation/base/Hooks.h"
#include "profile/pages/KLUserProfileCheckController.h"
#include "ratings/KLJudgementsMessageController.h"
#include "shell/links/KLScreenNames.h"
#include "social/detail/KLPostDetailController.h"
#include "social/feed/KLPostListChooseController.h"
#include "social/publish/KLPostPublishController.h"
#include "trip/KLOrderInfoGKController.h"

namespace {

using RouteScreen = KLURLHandler::RouteScreen;

// A class's screen, named for scripts as before: "." and the class name without its
// "ViewController" or "Controller" (".KLOrderInfoGK").
template <class Screen>
RouteScreen classRoute() {
    std::string stem = AppScreens::className<Screen>();
    for (const std::string suffix : {"ViewController", "Controller"}) {
        if (stem.size() > suffix.size() && stem.ends_with(suffix)) {
            stem.resize(stem.size() - suffix.size());
            break;
        }
    }
    return {"." + stem, [] { return AppScreens::make<Screen>(); }};
}

RouteScreen sceneRoute(const KLSceneName& name) {
    return {AppScreens::sceneKey(name), [name] { return AppScreens::scene(name); }};
}

[[maybe_unused]] const bool kAppRoutesInstalled = platform::registerBootHook("KLAppRoutes", 0, [] {
    KLURLHandler::installScreens(KLAppRoutes::screens());
});

}  // namespace

std::map<std::string, KLURLHandler::RouteScreen> KLAppRoutes::screens() {
    namespace names = KLScreenNames;
    return {
        {"home", {"Root", nullptr}},
        {"user", classRoute<KLUserProfileCheckController>()},
        {"order", classRoute<KLOrderInfoGKController>()},
        {"userinfoedit", sceneRoute(names::kMaterialEditor)},
        {"coupon", classRoute<KLDiscountViewController>()},
        {"license", classRoute<KLAuthenticationPhotoViewController>()},
        {"car", sceneRoute(names::kCarInfoEditor)},
        {"onelist", classRoute<KLMultiRideListController>()},
        {"orderlist", classRoute<KLBookOrderWraperController>()},
        {"follow", classRoute<KLAttentionOrderListController>()},
        {"booking", sceneRoute(names::kBookingChooser)},
        // No waiting screen of its own: the order's detail entry (the router sets the passenger role).
        {"waiting", classRoute<KLOrderInfoGKController>()},
        {"search", classRoute<KLRouteSearchWrapController>()},
        {"chat", sceneRoute(names::kPrivateChat)},
        {"pano", classRoute<KLPanoController>()},
        {"review", classRoute<KLJudgementsMessageController>()},
        {"requestFriend", sceneRoute(names::kFriendRequest)},
        {"postpublish", classRoute<KLPostPublishController>()},
        {"post", classRoute<KLPostDetailController>()},
        {"postlist", classRoute<KLPostListChooseController>()},
    };
}
