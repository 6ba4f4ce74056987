// The friend picker and the friend request form, for the features that offer them; the posts
// written offline and their notifications, for the app.

#include "platform/foundation/base/Hooks.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "shell/links/KLLinks.h"
#include "social/friends/KLRequestFriendController.h"
#include "social/friends/KLSelectFriendSegmentController.h"
#include "social/publish/KLPostUtil.h"

namespace {

// The hook is registered during static initialisation, and the factories are installed when it
// runs; the screens themselves are made only when a feature calls a link.
[[maybe_unused]] const bool kSocialLinksInstalled = platform::registerBootHook("SocialLinks", 0, [] {
    auto& links = KLLinks::table();
    links.friendPicker.install([](const KLFriendPickerLink& link) -> UIViewControllerRef {
        auto chooser = alloc<KLSelectFriendSegmentController>();
        chooser->init();
        // The link and the chooser both hold the delegate weakly, so the caller has to keep it
        // alive.
        chooser->setDelegate(link.delegate.lock());
        // Without an earlier choice the chooser keeps its nullopt, and no friend is marked.
        if (link.selected) chooser->setSelectFriendInfoDic(link.selected);
        return chooser;
    });
    links.friendRequestForm.install([](const KLFriendRequestLink& link) -> UIViewControllerRef {
        auto board = UIStoryboard::storyboardWithName("Friend", nullptr);
        // The cast gives null if the storyboard yields no such scene or a controller of another
        // class, and the caller then receives nullptr.
        auto form = board ? std::dynamic_pointer_cast<KLRequestFriendController>(
                                board->instantiateViewControllerWithIdentifier("KLRequestFriendController"))
                          : nullptr;
        if (!form) return nullptr;
        form->setUserInfo(link.user);
        form->setLast_ride_time(link.lastRideTime);
        form->setRequestFriendDelegate(link.delegate.lock());
        // Title and description are optional and are set only when the link carries them.
        if (link.title) form->setTitle(*link.title);
        if (link.description) form->setDescriptionStr(*link.description);
        return form;
    });
});

}  // namespace
