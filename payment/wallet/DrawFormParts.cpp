/*
 * Builds the shared parts of the withdrawal forms and reacts to the keyboard. The functions keep
 * no state: makeFooter() returns the view and the notice label for the caller to hold,
 * keyboardEndFrame() yields the kind of rectangle that updateTableView() takes, and openRulePage()
 * pushes onto the navigation stack of the controller it is given.
 */
#include "payment/wallet/DrawFormParts.h"

#include "core/api/KLServerConfig.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/uikit/view/NSValue.h"
#include "shell/routing/KLServerLinks.h"
#include "shell/routing/KLWebViewController.h"
#include "ui/KLPalette.h"

namespace DrawFormParts {

namespace {

constexpr const char* kRulesText = "有疑问请查看《提现规则》。外籍人士、姓名有误等疑问请点击“联系客服”在线提交反馈。";
// Must stay a literal part of kRulesText, because makeFooter() finds the range to colour by
// searching for it.
constexpr const char* kRulesLink = "《提现规则》";

}  // namespace

Footer makeFooter(CGFloat width, const std::shared_ptr<NSObject>& target, const SEL& action) {
    Footer footer;
    footer.view = alloc<UIView>();
    footer.view->initWithFrame(CGRectMake(0, 0, width, kFooterHeight));
    footer.notice = alloc<UILabel>();
    footer.notice->initWithFrame(CGRectMake(17.5, 10, width, 11));
    footer.notice->setFont(UIFont::systemFontOfSize(11));
    footer.notice->setTextColor(KLPalette::rgb(254, 110, 99));
    footer.notice->setText("");
    footer.view->addSubview(footer.notice);

    auto text = UIButton::buttonWithType(UIButtonTypeCustom);
    // The notice ends at 21 and this button takes the remaining 60 points, which adds up to
    // kFooterHeight, 81.
    text->setFrame(CGRectMake(0, 21, width, 60));
    text->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
    text->setContentEdgeInsets(UIEdgeInsetsMake(0, 15, 0, 15));
    text->titleLabel()->setNumberOfLines(0);
    const std::string whole = kRulesText;
    auto title = NSMutableAttributedString::attributedStringWithString(whole);
    const NSRange all = NSMakeRange(0, NSString::length(whole));
    title->addAttribute(NSFontAttributeName, Value(UIFont::systemFontOfSize(12)), all);
    title->addAttribute(NSForegroundColorAttributeName, Value(UIColor::colorWithWhite(0.4, 1)), all);
    const NSRange link = NSString::rangeOfString(whole, kRulesLink);
    title->addAttribute(NSForegroundColorAttributeName, Value(KLPalette::rgb(255, 139, 15)), link);
    text->setAttributedTitle(title, UIControlStateNormal);
    footer.view->addSubview(text);

    auto rule = UIButton::buttonWithType(UIButtonTypeSystem);
    // A button without a title, laid over the coloured link. Its place is fixed, not computed:
    // after the 15-point inset and six 12-point characters the link runs from about 87 to 159,
    // inside 80 to 160. A change to the text, font or insets means moving it too.
    rule->setFrame(CGRectMake(80, 13, 80, 20));
    rule->setAccessibilityLabel("提现规则");
    rule->addTarget(target, action, UIControlEventTouchUpInside);
    text->addSubview(rule);
    return footer;
}

void updateTableView(const std::shared_ptr<UITableView>& table, const std::shared_ptr<UIView>& focus, const CGRect& keyboard) {
    if (!table || !focus || CGRectIsEmpty(keyboard)) return;
    const CGRect inWindow = focus->convertRectToView(focus->bounds(), nullptr);
    // Positive when the field's bottom is less than 100 points above the keyboard's top: bottom
    // 500 and top 400 give 200, while bottom 250 gives -50 and no scrolling.
    const CGFloat d = CGRectGetMaxY(inWindow) - keyboard.origin.y + 100;
    if (d > 0) table->setContentOffset(CGPointMake(0, d), true);
}

void openRulePage(const std::shared_ptr<UIViewController>& from) {
    auto page = KLServerLinks::webPageFor(KLServerConfig::WebHost() + "/static" + "/h5/zhuanche/tixian-rule/tx.html");
    // Does nothing when there is no page, or when the controller is null or outside a navigation
    // stack.
    if (auto navigation = from ? from->navigationController() : nullptr; page && navigation) navigation->pushViewController(page, true);
}

std::optional<CGRect> keyboardEndFrame(const std::shared_ptr<NSNotification>& notification) {
    if (!notification) return std::nullopt;
    auto value = notification->userInfo()[UIKeyboardFrameEndUserInfoKey].object<NSValue>();
    if (!value) return std::nullopt;
    return value->CGRectValue();
}

}  // namespace DrawFormParts
