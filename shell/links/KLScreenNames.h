#pragma once
// The screens still opened by a name: storyboard scenes (made through their storyboard, as the
// scene's own setup needs) and the names a server, a push or a script sends. Every opener takes
// the name from here, and app_tests (ScreensByName_test) makes each one in the whole app and
// checks its class, so a renamed scene or class fails there instead of opening nothing.
//
// A screen the opener can include is made from its class, not from a name.

#include <memory>
#include <span>
#include <string>

class UIViewController;

// A storyboard scene: the storyboard, the scene ("" for its initial scene) and the class it makes.
struct KLSceneName {
    const char* storyboard;
    const char* identifier;
    const char* className;
};

namespace KLScreenNames {

// Routes of the app's URLs.
inline constexpr KLSceneName kMaterialEditor{"KLMyMaterial", "", "KLPersonMaterialTableViewController"};
inline constexpr KLSceneName kCarInfoEditor{"CarInfo", "carInfoEdit", "KLCarInfoEditController"};
inline constexpr KLSceneName kBookingChooser{"NewBookPassenger", "KLProxyChooseController", "KLProxyChooseController"};
inline constexpr KLSceneName kPrivateChat{"CoreBusiness", "SPrivateChatViewController", "SPrivateChatViewController"};
inline constexpr KLSceneName kFriendRequest{"Friend", "KLRequestFriendController", "KLRequestFriendController"};

// The root tabs and the forms they present.
inline constexpr KLSceneName kHomeTab{"KLHome", "", "KLHomeController"};
inline constexpr KLSceneName kDiscoveryTab{"WebView", "StaticWeb", "KLStaticWebController"};
inline constexpr KLSceneName kMessagesTab{"SystemMessage", "", "KLMessageController"};
inline constexpr KLSceneName kMeTab{"MyMenu", "", "KLMyMenuController"};
inline constexpr KLSceneName kNameGenderForm{"Account", "nameGenderWraper", "KLBaseNavigationController"};

// The pushes' landings.
inline constexpr KLSceneName kSystemMessages{"SystemMessage", "KLSystemMessage", "KLSystemMessageController"};
inline constexpr KLSceneName kPrivateNotices{"SystemMessage", "KLPrivateSysMessag", "KLPrivateSysMessageController"};
inline constexpr KLSceneName kReviewsOfUser{"AllJudge", "allJudgementsViewController", "KLAllJudgementsViewController"};

// The start's first pages.
inline constexpr KLSceneName kWelcome{"Welcome", "", "KLWelcomeController"};
inline constexpr KLSceneName kLaunchImage{"LaunchImage", "", "KLLaunchImageController"};

// Scenes one feature opens of another.
inline constexpr KLSceneName kCarInfo{"CarInfo", "", "KLCarInfoController"};
inline constexpr KLSceneName kCertifiedCar{"KLPersonalHomePage", "CarInfoCertify", "KLCarInfoCertifyController"};
inline constexpr KLSceneName kAppealRules{"KLDriverAppeal", "KLAppealRuleViewController", "KLAppealRuleViewController"};
inline constexpr KLSceneName kAppealInfo{"KLDriverAppeal", "KLAppearInfoViewController", "KLAppearInfoViewController"};
inline constexpr KLSceneName kWallet{"KLPurse", "KLPurseVC", "KLPurseViewController"};
inline constexpr KLSceneName kWatchedPassengers{"BookDriver", "KLMyAttention", "KLMyAttentionController"};
inline constexpr KLSceneName kGuide{"GuideView", "", "KLGuideViewController"};
// The home screen's route forms.
inline constexpr KLSceneName kRouteForm{"KLBookDriverHome", "KLRoutePublishController", "KLRoutePublishController"};
inline constexpr KLSceneName kInterCityRouteForm{"KLBookDriverHome", "KLInterCityRoutePublishController",
                                                 "KLInterCityRoutePublishController"};
inline constexpr KLSceneName kTourismRouteForm{"KLBookDriverHome", "KLRouteTourismPublishController",
                                               "KLRouteTourismPublishController"};

// Every scene above, for the test that makes each.
inline constexpr KLSceneName kAllScenes[] = {
    kMaterialEditor, kCarInfoEditor, kBookingChooser, kPrivateChat,      kFriendRequest, kHomeTab,  kDiscoveryTab,
    kMessagesTab,    kMeTab,         kNameGenderForm, kSystemMessages,   kPrivateNotices, kReviewsOfUser, kWelcome,
    kLaunchImage,    kCarInfo,       kCertifiedCar,   kAppealRules,      kAppealInfo,    kWallet,   kWatchedPassengers,
    kGuide,          kRouteForm,     kInterCityRouteForm, kTourismRouteForm,
};

// Classes made by name (ScreenOpening::controllerOfClass) by a feature that cannot include them.
inline constexpr const char* kFriendsList = "KLFriendsListTableController";
inline constexpr const char* kMyPosts = "KLMyPostListController";
inline constexpr const char* kUserPosts = "KLUsePostListController";
inline constexpr const char* kRouteSearchingList = "KLRouteSearchingListController";
inline constexpr const char* kMyOrderList = "KLMyOrderListController";
inline constexpr const char* kPassengerNearbyOrder = "KLPassengerNearbyOrderController";

// Every class above, for the test that makes each.
inline constexpr const char* kAllClasses[] = {kFriendsList,        kMyPosts,     kUserPosts,
                                              kRouteSearchingList, kMyOrderList, kPassengerNearbyOrder};

// The scene made through its storyboard; nullptr for a storyboard or scene nobody registered.
std::shared_ptr<UIViewController> scene(const KLSceneName& name);
// "Storyboard.scene", or "Storyboard" for its initial scene.
std::string sceneKey(const KLSceneName& name);

}  // namespace KLScreenNames
