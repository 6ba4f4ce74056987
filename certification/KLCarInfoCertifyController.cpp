/*
 * Puts a two-section table above a fixed questions button: the current user's car card, then one
 * row that hands over to the driver validation flow. Static initialisation registers the screen
 * and the row's nib, so both can be made by name. viewDidLoad registers the cell nibs and attaches
 * the controller to the table, which then asks for cells, heights and footers through the data
 * source and delegate methods. Card content and card height are both taken from
 * GlobalObj::userInfoEntity() at the time of each call, the height through a separate cell kept
 * only for measuring.
 */
#include "certification/KLCarInfoCertifyController.h"

#include "booking/KLBookingWebPages.h"
#include "certification/CertificationPages.h"
#include "certification/KLUserDriverInfoCell.h"
#include "core/api/KLBundleSettings.h"
#include "core/session/GlobalObj.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLCarInfoCertifyController) {}
KELO_CLASS(KLCarCertifyCell) {}

namespace {

constexpr CGFloat kCertifyRuleButtonHeight = 45;

// The lambda runs once during static initialisation and is wanted for its registrations; the bool
// only gives it something to initialise, hence maybe_unused.
[[maybe_unused]] const bool kCarInfoCertifyRegistered = [] {
    platform::registerStoryboard("KLPersonalHomePage").scene("CarInfoCertify", [] { return alloc<KLCarInfoCertifyController>(); });
    platform::registerNib(KLCarCertifyCell::kNibName, [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLCarCertifyCell>();
        // The 45 height agrees with the row height the controller gives section 1. The label sits
        // in the middle of it: 12 above, 21 tall, 12 below.
        cell->initFromNib(CGRectMake(0, 0, 375, 45));
        auto label = alloc<UILabel>();
        label->initFromNib(CGRectMake(15, 12, 200, 21));
        label->setFont(UIFont::systemFontOfSize(15));
        label->setTextColor(KLPalette::rgb(51, 51, 51));
        label->setText("车主认证");
        cell->contentView()->addSubview(label);
        cell->setCertifyLab(label);
        return std::vector<id>{cell};
    });
    return true;
}();

UIColorRef certifyHairlineColor() { return KLPalette::rgb(236, 236, 236); }

}  // namespace

// ---- KLCarCertifyCell ----

void KLCarCertifyCell::setType(std::int32_t type) {
    // The tag is the only record that the top line exists. layoutSubviews calls this on every
    // pass, so without the lookup each pass would stack another label.
    if (type != 1 || viewWithTag(kCarCertifyTopLineTag)) return;
    auto top = alloc<UILabel>();
    top->initWithFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, 0.5));
    top->setBackgroundColor(certifyHairlineColor());
    top->setTag(kCarCertifyTopLineTag);
    // Goes on the cell itself, while the bottom line goes into contentView; a search for the top
    // line has to look among the cell's own subviews.
    addSubview(top);
}

UIViewRef KLCarCertifyCell::lines() {
    if (!lines_) {
        lines_ = alloc<UIView>();
        lines_->initWithFrame(CGRectZero);
        lines_->setBackgroundColor(certifyHairlineColor());
        contentView()->addSubview(lines_);
    }
    // Kept outside the creation branch so the line follows a change of cell height. A 45 high cell
    // puts it at y 44.5, ending exactly at the edge.
    lines_->setFrame(CGRectMake(0, bounds().size.height - 0.5, UIScreen::mainScreen()->bounds().size.width, 0.5));
    return lines_;
}

// The cell asks for its own hairlines here, so the controller need not. Both calls can be repeated
// freely, which matters because layout may run many times.
void KLCarCertifyCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    lines();
    setType(1);
}

// ---- KLCarInfoCertifyController ----

std::string KLCarInfoCertifyController::footerNote() {
    return NSString::stringWithFormat("您已是认证车主，部分信息不能修改\n如需修改，请联系微信号%@客服",
                                      KLBundleSettings::infoString("KeloServiceChatAccount"));
}

void KLCarInfoCertifyController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("车辆信息");
    auto me = self<KLCarInfoCertifyController>();
    ZBNavigationController::setNavigationBarLeftItem(0, me, SEL("back", &KLCarInfoCertifyController::back));

    auto content = contentView();
    content->setBackgroundColor(KLPalette::rgb(245, 245, 245));
    CGRect frame = content->bounds();
    // The table gives up the button's strip: with 600 of content height it gets 555, and the
    // button below starts at y 555 because it reuses this reduced frame.
    frame.size.height -= kCertifyRuleButtonHeight;
    tableView_ = alloc<UITableView>();
    tableView_->initWithFrameStyle(frame, UITableViewStyleGrouped);
    // The table stretches in height and the button in its top margin, so the two still meet when
    // the content view is resized.
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setBackgroundColor(KLPalette::rgb(245, 245, 245));
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    // The cell method dequeues by these identifiers with an index path, which needs a registration
    // to exist, so both are made before the data source is attached.
    tableView_->registerNibForCellReuseIdentifier(kDriverCarInfoCellNib, kDriverInfoCellIdentifier);
    tableView_->registerNibForCellReuseIdentifier(KLCarCertifyCell::kNibName, kCertifyCellIdentifier);
    tableView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(me));
    tableView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(me));
    content->addSubview(tableView_);

    auto rule = UIButton::buttonWithType(UIButtonTypeCustom);
    rule->setFrame(CGRectMake(0, frame.size.height, frame.size.width, kCertifyRuleButtonHeight));
    rule->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    rule->setImage(UIImage::imageNamed("B1_icon_rule"), UIControlStateNormal);
    rule->setTitle(" 认证常见问题", UIControlStateNormal);
    rule->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    rule->setTitleColor(KLPalette::rgb(255, 139, 15), UIControlStateNormal);
    rule->addTarget(me, SEL("clickAuthCommonProblen", &KLCarInfoCertifyController::clickAuthCommonProblen),
                    UIControlEventTouchUpInside);
    content->addSubview(rule);
}

void KLCarInfoCertifyController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void KLCarInfoCertifyController::clickAuthCommonProblen() { goToAuthCommonProblemWeb(); }

void KLCarInfoCertifyController::goToAuthCommonProblemWeb() {
    KLBookingWebPages::open(navigationController(), kCertificationQuestionsPage);
}

// Two sections of one row each, so the other table methods tell the card (0) from the
// certification row (1) by section alone.
std::optional<NSInteger> KLCarInfoCertifyController::numberOfSectionsInTableView(const UITableViewRef&) { return 2; }

NSInteger KLCarInfoCertifyController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) { return 1; }

UITableViewCellRef KLCarInfoCertifyController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                               const NSIndexPath& indexPath) {
    if (indexPath.section() == 0) {
        auto cell = std::dynamic_pointer_cast<KLUserDriverInfoCell>(
            tableView->dequeueReusableCellWithIdentifier(kDriverInfoCellIdentifier, indexPath));
        if (!cell) return nullptr;
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
        // Filled on every request, since a dequeued cell may still hold earlier content.
        cell->configCellWithUserInfoEntity(GlobalObj::userInfoEntity());
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<KLCarCertifyCell>(tableView->dequeueReusableCellWithIdentifier(kCertifyCellIdentifier, indexPath));
    if (!cell) return nullptr;
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    return cell;
}

std::optional<CGFloat> KLCarInfoCertifyController::tableViewHeightForRowAtIndexPath(const UITableViewRef&,
                                                                                     const NSIndexPath& indexPath) {
    if (indexPath.section() == 1) return 45;
    if (!sizingCell_) {
        auto nib = UINib::nibWithNibName(kDriverCarInfoCellNib, nullptr);
        // A nib that cannot be found gives an empty list, which the next line tests before calling
        // front(). The sizing cell then stays null, so the lookup is tried again at the next call
        // and 111 is returned meanwhile.
        auto objects = nib ? nib->instantiateWithOwner(nullptr, {}) : std::vector<std::shared_ptr<NSObject>>();
        sizingCell_ = objects.empty() ? nullptr : std::dynamic_pointer_cast<KLUserDriverInfoCell>(objects.front());
    }
    return sizingCell_ ? sizingCell_->heightOfCellByUserInfoEntity(GlobalObj::userInfoEntity()) : 111;
}

std::optional<CGFloat> KLCarInfoCertifyController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger) {
    return 15;
}

std::optional<CGFloat> KLCarInfoCertifyController::tableViewHeightForFooterInSection(const UITableViewRef&, NSInteger section) {
    // The 60 matches the footer view built below: 10 above the label, 40 for it, 10 under it. The
    // other section gets a tiny positive height because UIKit's grouped tables can replace zero
    // with their default.
    return section == 1 ? 60 : 0.1;
}

std::optional<UIViewRef> KLCarInfoCertifyController::tableViewViewForFooterInSection(const UITableViewRef&,
                                                                                      NSInteger section) {
    if (section != 1) return UIViewRef();
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    auto footer = alloc<UIView>();
    footer->initWithFrame(CGRectMake(0, 0, width, 60));
    footer->setBackgroundColor(UIColor::clearColor());
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectMake(20, 10, width - 40, 40));
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setFont(UIFont::systemFontOfSize(12));
    label->setTextColor(KLPalette::rgb(179, 179, 179));
    // Zero lifts the line limit; the note contains a line break and would otherwise be cut to one
    // line.
    label->setNumberOfLines(0);
    label->setText(footerNote());
    footer->addSubview(label);
    return footer;
}

void KLCarInfoCertifyController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    // The card is deselected like the other row but leads nowhere.
    if (indexPath.section() != 1) return;
    ApplicationUtils::gotoDriverValidateInViewController(self<UIViewController>());
}
