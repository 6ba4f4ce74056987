/*
 * Shows the app's version with a table of contact details and actions such as the review page, web
 * pages and the beginner's guide. The text helpers work only on their arguments, while getVersion
 * and showHideInfo feed them the live environment, build and device values. A long press on the
 * version label opens a dialog with partly masked identifiers. The table is fixed: its row counts,
 * the titles and the selection switch describe the same rows and have to be changed together.
 */
#include "profile/me/KLAboutController.h"

#include <algorithm>

#include "core/api/KLBundleSettings.h"
#include "core/api/KLServerConfig.h"
#include "core/api/SystemUtil.h"
#include "core/session/PushNotificationCenter.h"
#include "core/util/ApplicationUtils.h"
#include "home/KLGuideViewController.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UIPasteboard.h"
#include "platform/uikit/events/UILongPressGestureRecognizer.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIScreen.h"
#include "shell/links/KLScreenNames.h"
#include "shell/routing/KLWebViewController.h"
#include "ui/KLAlertView.h"
#include "ui/KLPalette.h"
#include "ui/KLPhoneCall.h"
#include "ui/UIViewController+ModalPresent.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLAboutController) {}

namespace {

constexpr CGFloat kAboutHeaderHeight = 150;
// The position is the row in the second section, and the selection switch handles the same rows as
// cases 10 to 14. Reordering the titles alone would make rows open the wrong target.
constexpr const char* kAboutActionTitles[] = {"去评价", "隐私说明", "功能介绍", "新手指南", "拼车指南"};

// UTF-16-free character counting: the identifiers and tokens are ASCII; other texts are cut
// by code points so a mask never splits a character.
std::vector<std::string> aboutCharacters(const std::string& text) {
    // The lead byte of a UTF-8 sequence gives its length: "家" starts with 0xE5 and is taken as one
    // character of three bytes. A stray continuation byte counts as one character, and a sequence
    // cut off at the end yields the bytes that are left, so the loop always advances and ends.
    std::vector<std::string> characters;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0) length = 4;
        else if (lead >= 0xE0) length = 3;
        else if (lead >= 0xC0) length = 2;
        characters.push_back(text.substr(i, length));
        i += length;
    }
    return characters;
}

}  // namespace

// "test" with version 2.1 and build 37 gives "测试版V2.1(37)", while "online" gives just "V2.1". An
// environment not named here has no prefix but still shows its build.
std::string KLAboutController::versionText(const std::string& environment, const std::string& version, const std::string& build) {
    std::string text;
    if (environment == "test") text = "测试版";
    else if (environment == "simulator") text = "仿真版";
    else if (environment == "preonline") text = "预上线";
    text += "V" + version;
    if (environment != "online") text += "(" + build + ")";
    return text;
}

// Replaces length characters from location with the mask, whose own size does not depend on how
// many it hides: "abcdefghij" with 4, 3 and "**" becomes "abcd**hij".
std::string KLAboutController::masked(const std::string& text, std::size_t location, std::size_t length, const std::string& mask) {
    const auto characters = aboutCharacters(text);
    // A text shorter than location comes back unchanged. One of exactly that length passes and
    // gets the mask appended.
    if (location > characters.size()) return text;
    // Clipped to the text, so a range running past the end hides everything after location.
    const std::size_t end = std::min(characters.size(), location + length);
    std::string out;
    for (std::size_t i = 0; i < location; ++i) out += characters[i];
    out += mask;
    for (std::size_t i = end; i < characters.size(); ++i) out += characters[i];
    return out;
}

// With these ranges a 36-character identifier keeps its first 4 and last 12 characters, and a
// 64-character token its first 4 and last 15. An empty one stays empty, with no mask after its
// label.
std::string KLAboutController::systemInfo(const std::string& environment, const std::string& build, const std::string& adId,
                                          const std::string& deviceToken) {
    return environment + " - " + build + "\r\nID:" + masked(adId, 4, 20, "********") + "\r\nTK:" +
           masked(deviceToken, 4, 45, "******");
}

std::string KLAboutController::webPage(const char* page) {
    // Trailing slashes are stripped because the path added below begins with one; a host ending in
    // two slashes loses both.
    std::string host = KLServerConfig::WebHost();
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host + "/static" + "/h5/zhuanche/" + page;
}

void KLAboutController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("关于我们");
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(),
                                                      SEL("backButtonClick", &KLAboutController::backButtonClick));
    auto content = contentView();
    content->setBackgroundColor(KLPalette::pageBackground());
    const CGFloat width = content->bounds().size.width;
    header_ = alloc<UIView>();
    // The header needs its full height before it becomes the table's header view, which takes its
    // size from this frame.
    header_->initWithFrame(CGRectMake(0, 0, width, kAboutHeaderHeight));
    auto name = alloc<UILabel>();
    name->initWithFrame(CGRectMake(0, 50, width, 30));
    name->setText("可洛拼车");
    name->setFont(UIFont::boldSystemFontOfSize(22));
    name->setTextColor(KLPalette::accent());
    name->setTextAlignment(NSTextAlignmentCenter);
    header_->addSubview(name);
    versionLabel_ = alloc<UILabel>();
    versionLabel_->initWithFrame(CGRectMake(0, 90, width, 21));
    versionLabel_->setFont(UIFont::systemFontOfSize(14));
    versionLabel_->setTextColor(KLPalette::textSecondary());
    versionLabel_->setTextAlignment(NSTextAlignmentCenter);
    versionLabel_->setText(getVersion());
    // Labels ignore touches by default, so without this the long press below would never be
    // recognised.
    versionLabel_->setUserInteractionEnabled(true);
    auto press = alloc<UILongPressGestureRecognizer>();
    press->initWithTarget(self(), SEL("showHideInfo", &KLAboutController::showHideInfo));
    press->setMinimumPressDuration(1);
    versionLabel_->addGestureRecognizer(press);
    header_->addSubview(versionLabel_);

    tableView_ = alloc<UITableView>();
    tableView_->initWithFrameStyle(content->bounds(), UITableViewStylePlain);
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    tableView_->setTableHeaderView(header_);
    // The controller serves as its own data source and delegate; the casts reach those interfaces
    // from the view controller pointer.
    tableView_->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(self<UIViewController>()));
    tableView_->setDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(self<UIViewController>()));
    content->addSubview(tableView_);
}

void KLAboutController::viewDidLayoutSubviews() {
    KLBaseController::viewDidLayoutSubviews();
    // The table was sized from the bounds at load time and has to follow later changes. The check
    // covers a layout pass that comes before the table exists.
    if (tableView_) tableView_->setFrame(contentView()->bounds());
}

void KLAboutController::backButtonClick(std::shared_ptr<NSObject>) {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

std::string KLAboutController::getVersion() const {
    return versionText(KLServerConfig::Enviroment(), ApplicationUtils::getCurrentVersion(), SystemUtil::getAppBuildNo());
}

void KLAboutController::showNewGuyGuide() {
    auto guide = std::dynamic_pointer_cast<KLGuideViewController>(KLScreenNames::scene(KLScreenNames::kGuide));
    if (!guide) return;
    // The card leaves 20 points at each side and is centred vertically, its height taken from the
    // full screen width. On a 375 by 812 screen it is 335 wide and 468.75 high, with its top at
    // 171.625.
    const CGSize screen = UIScreen::mainScreen()->bounds().size;
    const CGFloat height = 1.25 * screen.width;
    guide->view()->setFrame(CGRectMake(20, (screen.height - height) / 2, screen.width - 40, height));
    guide->view()->layer()->setCornerRadius(5);
    guide->setAppGuideType(1);
    UIViewController_ModalPresent::presentModalController(self<UIViewController>(), guide);
}

void KLAboutController::showHideInfo(std::shared_ptr<NSObject> sender) {
    // A long press reports several states, from began to ended, and calls this for each. Only the
    // first opens the dialog, or one press would stack several. A sender that is not a gesture
    // opens it directly.
    if (auto press = std::dynamic_pointer_cast<UIGestureRecognizer>(sender); press && press->state() != UIGestureRecognizerStateBegan) return;
    auto alert = alloc<KLAlertView>();
    alert->init();
    alert->setTitle("系统信息");
    alert->setHideConfirm(true);
    // A device token that has not been received is shown as empty text after "TK:".
    alert->setContent(systemInfo(KLServerConfig::Enviroment(), SystemUtil::getAppBuildNo(), ApplicationUtils::appAdId(),
                                 PushNotificationCenter::deviceToken().value_or("")));
    alert->show();
}

void KLAboutController::openWebPage(const std::string& address) {
    auto board = UIStoryboard::storyboardWithName(KLWebViewController::kStoryboardName, nullptr);
    auto page = std::dynamic_pointer_cast<KLWebViewController>(board ? board->instantiateInitialViewController() : nullptr);
    if (!page) return;
    // The address is set before the push, so the page has it by the time it appears.
    page->setWebUrl(address);
    if (auto navigation = navigationController()) navigation->pushViewController(page, true);
}

std::optional<NSInteger> KLAboutController::numberOfSectionsInTableView(const UITableViewRef&) { return 2; }

NSInteger KLAboutController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger section) {
    // The 5 has to match the number of action titles and the bound checked when a cell is filled.
    return section == 0 ? 2 : section == 1 ? 5 : 0;
}

UITableViewCellRef KLAboutController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    // The two rows of the first section each have their own identifier, so a reused cell goes back
    // to the same row. The five action rows share one.
    const char* identifier = indexPath.section() == 1 ? "action" : indexPath.row() == 0 ? "wechat" : "phone";
    auto cell = tableView->dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = alloc<UITableViewCell>();
        // This style has a second label at the right, which the first section uses for the account
        // name and the phone number.
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleValue1, identifier);
        cell->textLabel()->setFont(UIFont::systemFontOfSize(15));
        cell->textLabel()->setTextColor(KLPalette::textMain());
        if (auto detail = cell->detailTextLabel()) {
            detail->setFont(UIFont::systemFontOfSize(14));
            detail->setTextColor(KLPalette::textSecondary());
        }
        cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
        // The two rows of the first section are the scene's own: their texts never change.
        if (indexPath.section() == 0) {
            const bool wechat = indexPath.row() == 0;
            cell->textLabel()->setText(wechat ? "官方公众号" : "客服电话");
            if (auto detail = cell->detailTextLabel())
                detail->setText(wechat ? KLBundleSettings::officialAccountName() : KLBundleSettings::serviceHotline());
        }
    }
    // Set on each call, outside the creation branch, because a reused "action" cell may still
    // carry another row's title. The row check also keeps the array index in range.
    if (indexPath.section() == 1 && indexPath.row() >= 0 && indexPath.row() < 5) cell->textLabel()->setText(kAboutActionTitles[indexPath.row()]);
    return cell;
}

std::optional<CGFloat> KLAboutController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) { return 44; }

std::optional<CGFloat> KLAboutController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger section) {
    // Leaves a gap of 15 points between the two groups and none under the version header.
    return section == 0 ? 0 : 15;
}

void KLAboutController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    // Clears the highlight first, so the row is not still marked when the user returns from a
    // pushed page.
    tableView->deselectRowAtIndexPath(indexPath, true);
    auto analytics = UsageAnalytics::primary();
    // Folds section and row into one number: row 3 of the second section is 1 * 10 + 3 = 13, the
    // guide. The codes stay distinct while a section has at most ten rows.
    switch (indexPath.section() * 10 + indexPath.row()) {
        case 0:
            analytics->event("taxi_setting_aboutus_wechat");
            // Copies the same setting that the row displays, then confirms with a short message,
            // as nothing else on screen would show that the tap worked.
            UIPasteboard::generalPasteboard()->setString(KLBundleSettings::officialAccountName());
            return KLNotifyView::showMessage("复制成功");
        // Neither this row nor the review row below records an analytics event; the other five do
        // so before acting.
        case 1: return KLPhoneCall::onlyCall(KLBundleSettings::serviceHotline());
        case 10:
            UIApplication::sharedApplication()->openURL(NSURL::URLWithString(KLBundleSettings::storeReviewAddress()));
            return;
        case 11:
            analytics->event("taxi_privacypolicy");
            return openWebPage(webPage("privacy.html"));
        case 12:
            analytics->event("taxi_introduction");
            return openWebPage(webPage("intro.html"));
        case 13:
            analytics->event("taxi_setting_aboutus_guide");
            return showNewGuyGuide();
        case 14:
            analytics->event("taxi_QA");
            return openWebPage(webPage("faq.html"));
        default: return;
    }
}
