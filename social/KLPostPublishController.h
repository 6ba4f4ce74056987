#pragma once
// Publishing a post (route "postpublish").
// Later work fills the screen; what other screens and the router rely on is here.

#include <string>

#include "shell/screens/KLBaseController.h"

class KLPostPublishController : public KLBaseController {
public:

    void viewDidLoad() override;
};
