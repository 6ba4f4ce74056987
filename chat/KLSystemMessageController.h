#pragma once
// The system (broadcast) messages (storyboard "SystemMessage", scene "KLSystemMessage").
// Later work fills the screen; what other screens and the router rely on is here.

#include <string>

#include "shell/screens/KLBaseController.h"

class KLSystemMessageController : public KLBaseController {
public:

    void viewDidLoad() override;
};
