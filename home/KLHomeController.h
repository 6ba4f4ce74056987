#pragma once
// The home screen: the initial controller of the storyboard "KLHome", tab 0 of the root tabs.
// Its passenger and driver halves tell the shortcuts their first order each time their order
// list loads.

#include "shell/screens/KLBaseController.h"

class KLHomeController : public KLBaseController {
public:
    void viewDidLoad() override;
};
