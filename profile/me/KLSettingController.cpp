/*
 * Lists the settings in four sections and opens the matching screen for a tapped row, the last
 * section being the logout row. The row counts, the titles and the switch in the selection method
 * describe the same table, so a new row has to be added to all three. Some screens are pushed on
 * this navigation stack and others are presented in a navigation controller of their own. Logging
 * out goes through an alert, whose answer comes back to alertDissmissedBy.
 */
#include "profile/me/KLSettingController.h"

#include "core/session/KLAuth.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "platform/uikit/view/UIWindow.h"
#include "profile/me/KLAboutController.h"
#include "profile/me/KLPrivacySettingController.h"
#include "ratings/KLBlackListViewController.h"
#include "shell/session/KLChangePhoneNumController.h"
#include "shell/session/KLForgotPswController.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/KLBaseNavigationController.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLSettingController) {}

namespace {

// The variable exists to run the lambda during static initialisation, which registers the
// storyboard under its name. The about row later fetches its scene from this same storyboard.
[[maybe_unused]] const bool kKLSettingStoryboardRegistered = [] {
    platform::registerStoryboard(KLSettingController::kStoryboardName)
        .scene("KLSettingController", [] { return alloc<KLSettingController>(); })
        .scene(KLAboutController::kSceneIdentifier, [] { return alloc<KLAboutController>(); })
        .initialScene("KLSettingController");
    return true;
}();

// Indexed by section. The fourth section has one row but no title here, because its cell writes
// its own text.
constexpr NSInteger kSettingRows[] = {3, 1, 2, 1};
constexpr const char* kSettingTitles[][3] = {{"地址设置", "更换手机号", "设置密码"}, {"关于我们"}, {"屏蔽名单", "隐私设置"}, {}};

// A null identifier asks for the storyboard's initial scene. An unknown storyboard gives null,
// which the callers check before showing anything.
UIViewControllerRef settingScene(const char* storyboard, const char* identifier) {
    auto board = UIStoryboard::storyboardWithName(storyboard, nullptr);
    if (!board) return nullptr;
    return identifier ? board->instantiateViewControllerWithIdentifier(identifier) : board->instantiateInitialViewController();
}

}  // namespace

std::string KLSettingController::rowTitle(NSInteger section, NSInteger row) {
    // Rows are checked against the section's own count, not the array width of 3: section 1, row 1
    // lies inside the array but holds a null pointer, from which no std::string may be built.
    // Section 3 gives an empty title.
    if (section < 0 || section > 2 || row < 0 || row >= kSettingRows[section]) return "";
    return kSettingTitles[section][row];
}

void KLSettingController::viewDidLoad() {
    KLBaseTableController::viewDidLoad();
    setTitle("设置");
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(),
                                                      SEL("backButtonClick", &KLSettingController::backButtonClick));
    auto table = tableView();
    table->setBackgroundColor(KLPalette::pageBackground());
    table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
}

void KLSettingController::backButtonClick(std::shared_ptr<NSObject>) {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KLSettingController::presentWrapped(const UIViewControllerRef& screen) {
    if (!screen) return;
    auto wrapper = alloc<KLBaseNavigationController>();
    wrapper->initWithRootViewController(screen);
    presentViewController(wrapper, true);
}

std::optional<NSInteger> KLSettingController::numberOfSectionsInTableView(const UITableViewRef&) { return 4; }

NSInteger KLSettingController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger section) {
    return section >= 0 && section < 4 ? kSettingRows[section] : 0;
}

UITableViewCellRef KLSettingController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    const bool exit = indexPath.section() == 3;
    // Separate identifiers keep the centred, accent-coloured logout cell from being reused for an
    // ordinary row, and the other way round.
    const char* identifier = exit ? "exit" : "setting";
    auto cell = tableView->dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = alloc<UITableViewCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, identifier);
        cell->textLabel()->setFont(UIFont::systemFontOfSize(15));
        if (exit) {
            cell->textLabel()->setText("退出登录");
            cell->textLabel()->setTextAlignment(NSTextAlignmentCenter);
            cell->textLabel()->setTextColor(KLPalette::accent());
        } else {
            cell->textLabel()->setTextColor(KLPalette::textMain());
            cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
        }
    }
    // Set outside the creation block because a reused cell still shows the title of its former
    // row. The logout text is constant, so it is written once.
    if (!exit) cell->textLabel()->setText(rowTitle(indexPath.section(), indexPath.row()));
    return cell;
}

std::optional<CGFloat> KLSettingController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    return kRowHeight;
}

std::optional<CGFloat> KLSettingController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger section) {
    return section == 0 ? 20 : 15;
}

void KLSettingController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    auto navigation = navigationController();
    // Does nothing when the scene could not be made or this screen is in no navigation controller.
    auto push = [&](const UIViewControllerRef& screen) {
        if (screen && navigation) navigation->pushViewController(screen, true);
    };
    // Packs section and row into one number: section 2, row 1 becomes 21. The keys stay distinct
    // while each section has fewer than ten rows.
    switch (indexPath.section() * 10 + indexPath.row()) {
        case 0:
            UsageAnalytics::primary()->event("taxi_setting_address");
            return presentWrapped(settingScene("Account", "address"));
        case 1: return presentWrapped(settingScene("Account", KLChangePhoneNumController::kSceneIdentifier));
        case 2: return push(settingScene(KLForgotPswController::kStoryboardName, KLForgotPswController::kSceneIdentifier));
        case 10: return push(settingScene(kStoryboardName, KLAboutController::kSceneIdentifier));
        case 20: {
            auto blacklist = alloc<KLBlackListViewController>();
            blacklist->init();
            return push(blacklist);
        }
        case 21: {
            auto privacy = alloc<KLPrivacySettingController>();
            privacy->init();
            return push(privacy);
        }
        case 30: {
            auto alert = alloc<KLAlertView>();
            alert->init();
            alert->setContent("确定要退出么?");
            // The tap itself logs nobody out; the alert reports the chosen button to this
            // delegate, and the logout starts there.
            alert->setAlertDelegate(std::dynamic_pointer_cast<KLAlertDelegate>(self<NSObject>()));
            return alert->show();
        }
        default: return;
    }
}

void KLSettingController::alertDissmissedBy(const std::shared_ptr<KLAlertView>&, long index) {
    // Index 1 confirms; with any other index the session is left as it is.
    if (index != 1) return;
    std::weak_ptr<KLSettingController> weak = weakSelf<KLSettingController>();
    KLAuth::logoutCompletion([weak](const std::optional<std::string>& message) {
        // A message means the logout did not go through: it is shown, and the user stays on this
        // screen. The steps below run only when there is none.
        if (message) return KLNotifyView::showMessage(*message);
        // The strong reference keeps this controller alive while the pop below removes it from the
        // stack.
        auto me = weak.lock();
        if (me) {
            if (auto navigation = me->navigationController()) navigation->popToRootViewControllerAnimated(false);
        }
        auto window = UIApplication::sharedApplication()->keyWindow();
        // Login is presented from the window's root because this screen has just been popped, or
        // may have gone before the answer came. This way it appears in both cases.
        auto root = window ? std::dynamic_pointer_cast<UIViewController>(window->rootViewController()) : nullptr;
        // No identifier, so this is the initial scene of "Account".
        auto login = settingScene("Account", nullptr);
        if (root && login) root->presentViewController(login, true);
    });
}
