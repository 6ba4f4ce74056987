#pragma once
// The reviews screen (route "review").
// Later work fills the screen; what other screens and the router rely on is here.

#include <string>

#include "shell/screens/KLBaseController.h"

class KLJudgementsMessageController : public KLBaseController {
public:

    void viewDidLoad() override;
};
