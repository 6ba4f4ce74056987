#pragma once
// The messages tab: the initial controller of the storyboard "SystemMessage". The chat
// subsystem fills it with the system, activity and private notices and the recent chats.

#include "shell/screens/KLBaseController.h"

class KLMessageController : public KLBaseController {
public:
    void viewDidLoad() override;
};
