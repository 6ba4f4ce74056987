// A user's profile page and one's own home page, for the features that open them.

#include "platform/foundation/base/Hooks.h"
#include "profile/pages/KLPersonalHomePageController.h"
#include "profile/pages/KLUserProfileCheckController.h"
#include "shell/links/KLLinks.h"

namespace {

[[maybe_unused]] const bool kProfileLinksInstalled = platform::registerBootHook("ProfileLinks", 0, [] {
    KLLinks::table().profileScreen.install([](const KLProfileLink& link) -> UIViewControllerRef {
        auto profile = alloc<KLUserProfileCheckController>();
        profile->init();
        profile->setCheckid(link.cid);
        if (link.role) profile->setCheckrole(*link.role);
        if (link.ignoreRole) profile->setIgnoreCheckRole(true);
        if (link.fromChat) profile->setIsProfileCheckFromChat(true);
        return profile;
    });
    KLLinks::table().personalHomePage.install([]() -> UIViewControllerRef {
        auto home = alloc<KLPersonalHomePageController>();
        home->init();
        return home;
    });
});

}  // namespace
