// A user's profile page, one's own home page, the commute address editor and the customer
// service, for the features that open them.

#include "platform/foundation/base/Hooks.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "profile/me/KLAddressController.h"
#include "profile/pages/KLPersonalHomePageController.h"
#include "profile/pages/KLUserProfileCheckController.h"
#include "profile/service/KLServerChooseViewController.h"
#include "shell/links/KLLinks.h"

namespace {

// Only the hook is registered during static initialisation; the link table is first touched when
// the hook runs, so the order in which files initialise their globals does not matter.
[[maybe_unused]] const bool kProfileLinksInstalled = platform::registerBootHook("ProfileLinks", 0, [] {
    KLLinks::table().profileScreen.install([](const KLProfileLink& link) -> UIViewControllerRef {
        auto profile = alloc<KLUserProfileCheckController>();
        profile->init();
        profile->setCheckid(link.cid);
        // The role is optional in the link; when it is absent the controller keeps its own
        // default.
        if (link.role) profile->setCheckrole(*link.role);
        // The link's ignoreRole sets ignoreCheckRole, which is a different flag from the
        // controller's ignoreRole.
        if (link.ignoreRole) profile->setIgnoreCheckRole(true);
        if (link.fromChat) profile->setIsProfileCheckFromChat(true);
        return profile;
    });
    KLLinks::table().commuteAddressEditor.install(
        [](const std::shared_ptr<KLAddressControllerDelegate>& delegate) -> UIViewControllerRef {
            auto board = UIStoryboard::storyboardWithName("Account", nullptr);
            // The result is null if the storyboard is missing or the scene is of another type, and
            // the caller then receives that null.
            auto editor = std::dynamic_pointer_cast<KLAddressController>(
                board ? board->instantiateViewControllerWithIdentifier(kAddressSceneIdentifier) : nullptr);
            if (editor) editor->setDelegate(delegate);
            return editor;
        });
    KLLinks::table().personalHomePage.install([]() -> UIViewControllerRef {
        auto home = alloc<KLPersonalHomePageController>();
        home->init();
        return home;
    });
    KLLinks::table().customerService.install([]() -> UIViewControllerRef {
        // Returned initialised but not shown; pushing it is left to the feature that asked.
        auto service = alloc<KLServerChooseViewController>();
        service->init();
        return service;
    });
});

}  // namespace
