/*
 * Registers the friend request screen as a storyboard scene and sets its title on load.
 */
#include "social/KLRequestFriendController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UIStoryboard.h"

KELO_CLASS(KLRequestFriendController) {
}

namespace {

// The constant exists so that its initialiser registers the scene during static initialisation;
// SocialLinks.cpp instantiates the screen by this same identifier.
[[maybe_unused]] const bool kKLRequestFriendControllerStoryboardRegistered = [] {
    platform::registerStoryboard("Friend").scene("KLRequestFriendController", [] { return alloc<KLRequestFriendController>(); });
    return true;
}();

}  // namespace

void KLRequestFriendController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("好友请求");
}
