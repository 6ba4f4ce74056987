#pragma once
// The orders of the users the driver follows (route "follow").
// Later work fills the screen; what other screens and the router rely on is here.

#include <string>

#include "shell/screens/KLBaseController.h"

class KLAttentionOrderListController : public KLBaseController {
public:

    void viewDidLoad() override;
};
