#pragma once
// "申诉规则": the first step of a blocked driver's appeal. The rules, read-only, and an agree
// box; only a ticked box enables the button that goes on to the order-pick screen, which gets
// the record handed over by the home unchanged.

#include <memory>

#include "ratings/KLAppealScreen.h"

class UIButton;
class UITextView;

class KLAppealRuleViewController : public KLAppealScreen {
public:
    static const char* rulesText();

    void viewDidLoad() override;
    // The agree box flips; the appeal button follows it.
    void agreeRuleSelectAction();
    // Pushes "KLCheatInOrderViewController" of "KLDriverAppeal" with the record.
    void appealAction();

    std::weak_ptr<UITextView> ruleTextView;
    std::weak_ptr<UIButton> agreeRuleSelectBtn;
    std::weak_ptr<UIButton> appealBtn;
};
