#pragma once
// What the passenger's and the driver's order screens do alike from their menus: the block
// dialog and its request, the complaint, the route map and screens pushed on the root stack.
//
// Blocking ("/User/add2BlackList", "user_cid" the current user, "black_user_cids" the other
// party, "" without one) marks the ride's "black_state" 1 on the screen only when the server
// answers 0; any other answer shows its message (else the error's description) and changes
// nothing. A message that comes with the 0 is shown too.

#include <memory>
#include <string>

#include "platform/foundation/values/Json.h"
#include "platform/uikit/controllers/UIViewController.h"

class KLAlertDelegate;
class KLOrderInfoBaseController;
class UINavigationController;

namespace KLOrderScreenActions {

inline constexpr const char* kBlockPath = "/User/add2BlackList";
inline constexpr const char* kBlockAlertText =
    "屏蔽对方后，您和对方彼此都无法看到对方的订单，且无法聊天会话。您可以在底栏“我的” - “设置” - “屏蔽名单”中查看所有已屏蔽的用户并进行解除操作。";

// The other party's cid in the ride ("passenger_user_info" or "driver_user_info"), "" without.
std::string partyCid(const Json& ride, const char* key);
// The dialog asking to block, with the mask image, "取消" and "确定".
void showBlockAlert(const std::shared_ptr<KLAlertDelegate>& delegate, long tag);
void blockUser(const std::shared_ptr<KLOrderInfoBaseController>& screen, const std::string& otherCid);
// Pushed, animated, on the key window's root stack (the screen's own stack without one).
void pushOnRoot(const UIViewControllerRef& screen, const std::shared_ptr<UINavigationController>& fallback);
// The anonymous complaint about the ride, in the role given.
void openComplaint(const Json& ride, long role, const std::shared_ptr<UINavigationController>& fallback);
// The order's route map on the given stack.
void openRouteMap(const Json& ride, const std::shared_ptr<UINavigationController>& navigation);

}  // namespace KLOrderScreenActions
