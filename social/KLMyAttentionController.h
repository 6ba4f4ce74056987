#pragma once
// The passengers the driver follows (storyboard "BookDriver", scene "KLMyAttention"), pushed by
// the followed-orders list and the driver's order screen.
// Later work fills the screen; what other screens rely on is here.

#include "shell/screens/KLBaseController.h"

class KLMyAttentionController : public KLBaseController {
public:
    static constexpr const char* kStoryboardName = "BookDriver";
    static constexpr const char* kIdentifier = "KLMyAttention";

    void viewDidLoad() override;
};
