#pragma once
// The friends list, as far as the messages tab needs it: made with init and pushed; its header
// row opens the friend requests and empties the friend-request count.

#include <memory>

#include "shell/screens/KLBaseController.h"

class UIButton;

class KLFriendsListTableController : public KLBaseController {
public:
    void viewDidLoad() override;
    const std::shared_ptr<UIButton>& requestsHeader() const { return requestsHeader_; }
    void openFriendRequests();

private:
    std::shared_ptr<UIButton> requestsHeader_;
};
