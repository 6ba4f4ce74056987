#pragma once
// The card with the driver introduction page and two buttons, built from the layout file
// "KLRuleSubAlertView" (its first object). It loads the page on request; whoever shows the card
// wires the buttons.

#include <memory>

#include "platform/uikit/view/UIView.h"

class UIButton;
class UIWebView;

class KLRuleSubAlertView : public UIView {
public:
    static constexpr const char* kNibName = "KLRuleSubAlertView";

    // nullptr when the layout file is missing.
    static std::shared_ptr<KLRuleSubAlertView> instanceView();

    std::shared_ptr<UIWebView> ruleWebView() const { return ruleWebView_.lock(); }
    void setRuleWebView(const std::shared_ptr<UIWebView>& view) { ruleWebView_ = view; }
    std::shared_ptr<UIButton> toValidateBtn() const { return toValidateBtn_.lock(); }
    void setToValidateBtn(const std::shared_ptr<UIButton>& button) { toValidateBtn_ = button; }
    std::shared_ptr<UIButton> nextBtn() const { return nextBtn_.lock(); }
    void setNextBtn(const std::shared_ptr<UIButton>& button) { nextBtn_ = button; }

    // The driver introduction page under the web host, scaled to fit.
    void loadWebVeiwRequest();

private:
    std::weak_ptr<UIWebView> ruleWebView_;
    std::weak_ptr<UIButton> toValidateBtn_;
    std::weak_ptr<UIButton> nextBtn_;
};
