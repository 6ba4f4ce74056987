/*
 * Builds the rule card in code and registers that builder under the card's layout name, so that
 * loading the layout by name runs it. instanceView() asks for the layout, takes the first object
 * and rounds its corners. The page is not fetched at that point: the owner calls
 * loadWebVeiwRequest() once it has the card. The card refers to its web view and buttons weakly,
 * so they live as long as the view tree holds them.
 */
#include "certification/KLRuleSubAlertView.h"

#include "booking/KLBookingWebPages.h"
#include "certification/CertificationPages.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/net/NSURLRequest.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/web/UIWebView.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLRuleSubAlertView) {}

namespace {

constexpr CGFloat kRuleCardWidth = 270;
constexpr CGFloat kRuleCardHeight = 400;
constexpr CGFloat kRuleCardButtonHeight = 45;

std::shared_ptr<UIButton> ruleCardButton(const CGRect& frame, const std::string& title, const UIColorRef& color) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(frame);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(color, UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    return button;
}

// The constant exists only for its initialiser, which registers the builder during static
// initialisation. The lambda inside runs later, when the layout is loaded, and makes a new card on
// each run.
[[maybe_unused]] const bool kRuleSubAlertViewNibRegistered = [] {
    platform::registerNib(KLRuleSubAlertView::kNibName, [](const id&, const ValueDictionary&) {
        auto card = alloc<KLRuleSubAlertView>();
        card->initFromNib(CGRectMake(0, 0, kRuleCardWidth, kRuleCardHeight));
        card->setBackgroundColor(UIColor::whiteColor());
        card->setClipsToBounds(true);
        // The page takes 400 - 45 = 355 points, and the two buttons share the strip below it, 135
        // points each.
        const CGFloat webHeight = kRuleCardHeight - kRuleCardButtonHeight;
        auto web = alloc<UIWebView>();
        web->initWithFrame(CGRectMake(0, 0, kRuleCardWidth, webHeight));
        card->addSubview(web);
        card->setRuleWebView(web);
        auto line = alloc<UIView>();
        line->initFromNib(CGRectMake(0, webHeight, kRuleCardWidth, 0.5));
        line->setBackgroundColor(KLPalette::separator());
        card->addSubview(line);
        const CGFloat half = kRuleCardWidth / 2;
        // The buttons start at the same height as the hairline and are added after it, so they lie
        // over it. It shows through because they are given no background colour.
        auto toValidate = ruleCardButton(CGRectMake(0, webHeight, half, kRuleCardButtonHeight), "去认证", KLPalette::accent());
        card->addSubview(toValidate);
        card->setToValidateBtn(toValidate);
        auto next = ruleCardButton(CGRectMake(half, webHeight, half, kRuleCardButtonHeight), "下次再说",
                                   KLPalette::rgb(102, 102, 102));
        card->addSubview(next);
        card->setNextBtn(next);
        // The card must stay first in the list, as instanceView() looks at the front object only.
        return std::vector<id>{card};
    });
    return true;
}();

}  // namespace

std::shared_ptr<KLRuleSubAlertView> KLRuleSubAlertView::instanceView() {
    auto objects = loadNibNamed(nullptr, kNibName, nullptr);
    // An empty list and a first object of another type both end as nullptr, so callers must check
    // the result.
    auto card = objects.empty() ? nullptr : std::dynamic_pointer_cast<KLRuleSubAlertView>(objects.front());
    if (card) card->layer()->setCornerRadius(3);
    return card;
}

void KLRuleSubAlertView::loadWebVeiwRequest() {
    auto web = ruleWebView();
    if (!web) return;
    web->setScalesPageToFit(true);
    if (auto url = NSURL::URLWithString(KLBookingWebPages::address(kDriverIntroductionPage))) {
        web->loadRequest(NSURLRequest::requestWithURL(url));
    }
}
