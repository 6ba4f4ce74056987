#pragma once
// The reviews the user gave, in two tabs: "给车主" (index 0) and "给乘客" (index 1).

#include "ui/screens/KLSegementController.h"

class KLSendJudgeWrapController : public KLSegementController {
public:
    void init() override;
    void viewDidLoad() override;
};
