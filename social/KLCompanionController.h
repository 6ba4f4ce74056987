#pragma once
// The companion-posts tab.
// Later work fills the screen; what other screens and the router rely on is here.

#include <string>

#include "shell/screens/KLBaseController.h"

class KLCompanionController : public KLBaseController {
public:
    // Sets the tab's item (the root tabs make the screen with init).
    void init() override;
    void viewDidLoad() override;
};
