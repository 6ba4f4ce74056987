#pragma once
// The screens still opened by a name: storyboard scenes (made through their storyboard, as the
// scene's own setup needs) and the names a server, a push or a script sends. Every opener takes
// the name from here, and app_tests (ScreensByName_test) makes each one in the whole app and
// checks its class, so a renamed scene or class fails there instead of opening nothing.
//
// A screen the opener can include is made from its class, not from a name.

#include <span>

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

// Every scene above, for the test that makes each.
inline constexpr KLSceneName kAllScenes[] = {
    kMaterialEditor, kCarInfoEditor, kBookingChooser, kPrivateChat, kFriendRequest, kHomeTab, kDiscoveryTab, kMessagesTab,
    kMeTab, kNameGenderForm, kSystemMessages, kPrivateNotices, kReviewsOfUser, kWelcome, kLaunchImage,
};

}  // namespace KLScreenNames
