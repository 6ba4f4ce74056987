#pragma once
// The friend request (storyboard "Friend", scene "KLRequestFriendController"; route
// "requestFriend", a link of chat messages).
// Later work fills the screen; what other screens and the router rely on is here.

#include <string>

#include "shell/screens/KLBaseController.h"

class KLRequestFriendController : public KLBaseController {
public:

    void viewDidLoad() override;
};
