#pragma once
// "我的动态": the user's own posts, pushed by the me tab, created without a storyboard.
// Later work fills the screen; what other screens rely on is here.

#include "shell/screens/KLBaseController.h"

class KLMyPostListController : public KLBaseController {
public:
    void viewDidLoad() override;
};
