#pragma once
// The private notices (storyboard "SystemMessage", scene "KLPrivateSysMessag").
// Later work fills the screen; what other screens and the router rely on is here.

#include <string>

#include "shell/screens/KLBaseController.h"

class KLPrivateSysMessageController : public KLBaseController {
public:

    void viewDidLoad() override;
};
