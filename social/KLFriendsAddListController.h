#pragma once
// The friend requests page.
// Later work fills the screen; what other screens and the router rely on is here.

#include <string>

#include "shell/screens/KLBaseController.h"

class KLFriendsAddListController : public KLBaseController {
public:

    void viewDidLoad() override;
};
