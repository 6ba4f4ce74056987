#pragma once
// The links as a feature's own tests see them: what the feature asked of another feature is
// recorded, and each screen asked for is a plain controller, so the test checks the link's
// arguments and where the screen went without the other feature's code.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/controllers/UIViewController.h"
#include "shell/links/KLLinks.h"

namespace kelotest {

struct LinkRecorder {
    std::vector<KLProfileLink> profiles;
    std::vector<KLChatLink> chats;
    std::vector<KLFriendRequestLink> friendRequests;
    std::vector<std::shared_ptr<KLAddressControllerDelegate>> addressEditors;
    // The screens handed out, in order.
    std::vector<UIViewControllerRef> screens;

    // Installs the recording side of every screen link (after the boot hooks of the test).
    void install() {
        auto& links = KLLinks::table();
        links.profileScreen.install([this](const KLProfileLink& link) { profiles.push_back(link); return screen(); });
        links.chatScreen.install([this](const KLChatLink& link) { chats.push_back(link); return screen(); });
        links.friendRequestForm.install([this](const KLFriendRequestLink& link) {
            friendRequests.push_back(link);
            return screen();
        });
        links.commuteAddressEditor.install([this](const std::shared_ptr<KLAddressControllerDelegate>& delegate) {
            addressEditors.push_back(delegate);
            return screen();
        });
    }
    UIViewControllerRef last() const { return screens.empty() ? nullptr : screens.back(); }

private:
    UIViewControllerRef screen() {
        auto made = alloc<UIViewController>();
        made->init();
        screens.push_back(made);
        return made;
    }
};

}  // namespace kelotest
