#pragma once
// The me tab (storyboard "MyMenu", its first scene).
// Later work fills the screen; what other screens and the router rely on is here.

#include <string>

#include "shell/screens/KLBaseController.h"

class KLMyMenuController : public KLBaseController {
public:
    // Sets the tab's item.
    void awakeFromNib() override;
    void viewDidLoad() override;
    // "我的钱包": the purse.
    void openWallet();
};
