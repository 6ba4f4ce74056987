#pragma once
// The post list (route "postlist", which replaces the screen on top).
// Later work fills the screen; what other screens and the router rely on is here.

#include <string>

#include "shell/screens/KLBaseController.h"

class KLPostListChooseController : public KLBaseController {
public:

    void viewDidLoad() override;
};
