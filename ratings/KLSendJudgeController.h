#pragma once
// A list of the reviews the current user gave, to drivers (role 2) or to passengers (role 1).
// Later work fills the screen; what other screens rely on is here.

#include "shell/screens/KLBaseController.h"

class KLSendJudgeController : public KLBaseController {
public:
    long role() const { return role_; }
    void setRole(long value) { role_ = value; }

private:
    long role_ = 2;
};
