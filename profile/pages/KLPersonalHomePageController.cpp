/*
 * Builds the table of the logged-in user's page from the session's user entity, the industry list
 * and the impression tags. viewDidLoad registers the cells and creates the tag list, then
 * viewWillAppear asks for the tags; a successful answer is stored in a field and followed by a
 * reload, from which the table methods pick it up. The tag row's height and open state travel in a
 * circle: the folding callbacks store them, and the height and cell methods read them back. Rows
 * are measured with cells kept outside the table, so measuring and showing have to use the same
 * settings.
 */
#include "profile/pages/KLPersonalHomePageController.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/api/KLServerConfig.h"
#include "core/model/IndustyEntityList.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLUser.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "profile/editor/ProfileFieldScreens.h"
#include "profile/pages/PersonalHomePageRows.h"
#include "ratings/tags/KLMyImpressionTagsEditController.h"
#include "shell/routing/KLWebViewController.h"
#include "shell/session/KLReddotInfo.h"
#include "ui/KLPalette.h"
#include "ui/UIView+Reddot.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/KLBaseNavigationController.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLPersonalHomePageController) {}

namespace {

constexpr const char* kHomeHeaderIdentifier = "profileHeaderCell";
constexpr CGFloat kHomeSectionGap = 10;
// Indexed by section: the header, the five details, two more details, the tags. The section count
// 4 is written out again in numberOfSectionsInTableView and in the range check of
// tableViewNumberOfRowsInSection, so a new section means changing all three, besides the switches
// below.
constexpr long kHomeRows[] = {1, 5, 2, 1};

// Makes a cell that belongs to no table, for measuring. The result is null when the nib is not
// found, when it yields no objects, or when its first object is of another class, so callers need
// a fallback height.
template <class Cell>
std::shared_ptr<Cell> cellFromNib(const char* name) {
    auto nib = UINib::nibWithNibName(name, nullptr);
    auto objects = nib ? nib->instantiateWithOwner(nullptr, {}) : std::vector<std::shared_ptr<NSObject>>{};
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<Cell>(objects.front());
}

}  // namespace

void KLPersonalHomePageController::viewDidLoad() {
    KLBaseTableController::viewDidLoad();
    auto table = tableView();
    table->setBackgroundColor(KLPalette::pageBackground());
    table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    setTitle("我的主页");
    editeButton_ = ZBNavigationController::setNavigationBarRightItemWithTitle("编辑", self<UIViewController>(),
                                                                            SEL("edit", &KLPersonalHomePageController::edit));
    if (editeButton_) UIView_Reddot::setShowReddot(editeButton_, KLReddotInfo::shareInfo()->showMaterialEdit());
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(), SEL("goBack", &KLPersonalHomePageController::goBack));
    loadIndustries();
    // A negative height means that no fold or unfold has been reported yet, and the row is then
    // measured instead.
    tagsCellHeight_ = -1;
    // The list has to exist before the table asks for the tag row, because
    // tableViewWillDisplayCellForRowAtIndexPath dereferences it without a null check.
    tagModels_ = std::make_shared<std::vector<KLImpressionTagModelRef>>();
    table->registerNibForCellReuseIdentifier(KLMyTagsCell::kNibName, KLMyTagsCell::kReuseIdentifier);
    table->registerNibForCellReuseIdentifier(KLUserProfileHeaderV2Cell::kNibName, kHomeHeaderIdentifier);
    // The detail cell's nib name doubles as its reuse identifier; the other two cells have
    // identifiers of their own.
    table->registerNibForCellReuseIdentifier(KLUserInfoDetailCell::kNibName, KLUserInfoDetailCell::kNibName);
    auto footer = alloc<UIView>();
    footer->initWithFrame(CGRectMake(0, 0, table->bounds().size.width, 49));
    table->setTableFooterView(footer);
}

void KLPersonalHomePageController::viewWillAppear(bool animated) {
    KLBaseTableController::viewWillAppear(animated);
    // This only ever turns the dot on. A cleared flag leaves the button as viewDidLoad or edit()
    // set it.
    if (editeButton_ && KLReddotInfo::shareInfo()->userProfile()) UIView_Reddot::setShowReddot(editeButton_, true);
    loadTags();
    tableView()->reloadData();
}

void KLPersonalHomePageController::loadIndustries() {
    // The callback holds the page weakly, so a pending request does not keep a closed page alive
    // and a late answer is dropped.
    std::weak_ptr<KLPersonalHomePageController> weak = weakSelf<KLPersonalHomePageController>();
    IndustyEntityList::requestCached([weak](const auto& industries) {
        auto me = weak.lock();
        if (!me) return;
        me->industryCache_ = industries;
        // The list is kept even when the view is not loaded; the reload is skipped then, since
        // there is no table to refresh yet.
        if (me->isViewLoaded()) me->tableView()->reloadData();
    });
}

void KLPersonalHomePageController::loadTags() {
    const std::string cid = KLUser::currentUser()->valueForProperty("cid").stringValue().value_or("");
    // Without a cid no request goes out, and the tags already held stay on the page.
    if (cid.empty()) return;
    ValueDictionary params;
    params.set("user_cid", cid);
    params.set("query_cid", cid);
    params.set("sort_by", "approve_desc");
    std::weak_ptr<KLPersonalHomePageController> weak = weakSelf<KLPersonalHomePageController>();
    // Back from the tag editor while the last appearance's tags are on their way: the newest counts.
    KLPhpClient::request("/User/getUserTags", params, tagReplies_.newestOnly([weak](const NSErrorPtr& error, const std::optional<Json>& reply) {
        auto me = weak.lock();
        if (!me) return;
        // On an error or a code other than 0 the previous tags stay in place. The toast helper
        // below is called for failures and successes alike.
        if (reply && KLPhpClient::replyHasCode(reply, 0)) {
            const auto loaded = impressionTagsOfReply(*reply);
            // Refills the existing vector instead of replacing the pointer, so tagModels_ stays
            // the same list for the life of the loaded view.
            me->tagModels_->assign(loaded.begin(), loaded.end());
            me->tableView()->reloadData();
        }
        toastImpressionTagReply(error, reply);
    }));
}

// Clears the dots first and opens the editor second, so they are cleared even if the storyboard
// yields no editor and the method returns early. The five field names are marked only while the
// profile flag is set.
void KLPersonalHomePageController::edit() {
    if (editeButton_) UIView_Reddot::setShowReddot(editeButton_, false);
    auto dots = KLReddotInfo::shareInfo();
    dots->setMaterialEdit(false);
    if (dots->userProfile()) {
        for (const char* field : {"ageSection", "appearArea", "homeTown", "profession", "stylishes"}) dots->markPersonlity(field);
    }
    auto board = UIStoryboard::storyboardWithName(kMyMaterialStoryboard, nullptr);
    auto editor = board ? board->instantiateViewControllerWithIdentifier("KLMyMaterial") : nullptr;
    if (!editor) return;
    // The editor is presented, not pushed, so it gets a navigation controller of its own to sit
    // in.
    auto wrapper = alloc<KLBaseNavigationController>();
    wrapper->initWithRootViewController(editor);
    presentViewController(wrapper, true);
}

void KLPersonalHomePageController::editeTags() {
    auto board = UIStoryboard::storyboardWithName(KLMyImpressionTagsEditController::kStoryboardName, nullptr);
    auto editor = std::dynamic_pointer_cast<KLMyImpressionTagsEditController>(
        board ? board->instantiateViewControllerWithIdentifier(KLMyImpressionTagsEditController::kSceneIdentifier) : nullptr);
    if (!editor) return;
    // The editor works on its own vector, so adding or removing entries there does not change the
    // rows shown here. This page catches up through loadTags when it appears again.
    editor->setTagModels(std::make_shared<std::vector<KLImpressionTagModelRef>>(*tagModels_));
    if (auto nav = navigationController()) nav->pushViewController(editor, true);
}

// Stores the reported height and state before touching the table, because the empty
// beginUpdates/endUpdates pair makes the table ask for its row heights again. It animates to the
// new height without reloading the cells; with the order reversed it would read the old height.
void KLPersonalHomePageController::fold(CGFloat height, bool open) {
    tagsCellHeight_ = height;
    tagsCellOpen_ = open;
    tableView()->beginUpdates();
    tableView()->endUpdates();
}

void KLPersonalHomePageController::foldingTags(CGFloat height) { fold(height, false); }
void KLPersonalHomePageController::unfoldingTags(CGFloat height) { fold(height, true); }

void KLPersonalHomePageController::checkHowToPlayShakeShake(std::shared_ptr<NSObject>) {
    auto board = UIStoryboard::storyboardWithName(KLWebViewController::kStoryboardName, nullptr);
    auto page = std::dynamic_pointer_cast<KLWebViewController>(board ? board->instantiateInitialViewController() : nullptr);
    if (!page) return;
    std::string host = KLServerConfig::WebHost();
    // The path below starts with a slash, so one trailing slash is removed from the host: "host/"
    // becomes "host" and the joined address has no double slash.
    if (!host.empty() && host.back() == '/') host.pop_back();
    page->setWebUrl(host + "/static/h5/zhuanche/yaoyiyao/driver.html");
    if (auto nav = navigationController()) nav->pushViewController(page, true);
}

// Works for both ways of showing the page: popped when it sits in a navigation controller,
// dismissed otherwise.
void KLPersonalHomePageController::goBack() {
    if (auto nav = navigationController()) {
        nav->popViewControllerAnimated(true);
    } else {
        dismissViewControllerAnimated(true, nullptr);
    }
}

std::optional<NSInteger> KLPersonalHomePageController::numberOfSectionsInTableView(const UITableViewRef&) { return 4; }

NSInteger KLPersonalHomePageController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger section) {
    return section >= 0 && section < 4 ? kHomeRows[section] : 0;
}

// Shared by the cell method and the will-display method, so a tag cell gets the same list, open
// state and delegate from either. The delegate is this page, which is how the cell's folding and
// edit callbacks arrive here.
void KLPersonalHomePageController::configTagsCell(const std::shared_ptr<KLMyTagsCell>& cell) {
    cell->setIsMyImpressionTags(true);
    cell->configCellWithTagModels(tagModels_);
    cell->setIsOpenUp(tagsCellOpen_);
    cell->setDelegate(std::dynamic_pointer_cast<KLMyTagsCellDelegate>(self()));
}

UITableViewCellRef KLPersonalHomePageController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                               const NSIndexPath& indexPath) {
    auto user = GlobalObj::userInfoEntity();
    switch (indexPath.section()) {
        case 0: {
            auto cell = tableView->dequeueReusableCellWithIdentifier(kHomeHeaderIdentifier, indexPath);
            if (auto header = std::dynamic_pointer_cast<KLUserProfileHeaderV2Cell>(cell)) {
                header->configCellWithCurrentUserIndustryCacheArr(user, industryCache_);
                header->setDelegate(std::dynamic_pointer_cast<KLUserProfileHeaderV2CellDelegate>(self()));
                header->setSelectionStyle(UITableViewCellSelectionStyleNone);
            }
            return cell;
        }
        case 1:
        case 2: {
            auto cell = tableView->dequeueReusableCellWithIdentifier(KLUserInfoDetailCell::kNibName, indexPath);
            if (auto detail = std::dynamic_pointer_cast<KLUserInfoDetailCell>(cell)) {
                detail->rightLabel()->setLineBreakMode(NSLineBreakByTruncatingTail);
                detail->rightLabel()->setNumberOfLines(indexPath.section() == 1 ? 2 : 3);
                // The item type is section * 10 + row: section 1 gives 10 to 14, section 2 gives
                // 20 and 21. The height method computes the same number, and the two must agree
                // for a row to be measured with its own content.
                detail->configWithCurrentUserEntityItemType(user, indexPath.section() * 10 + indexPath.row());
            }
            return cell;
        }
        default: {
            auto cell = tableView->dequeueReusableCellWithIdentifier(KLMyTagsCell::kReuseIdentifier, indexPath);
            if (auto tags = std::dynamic_pointer_cast<KLMyTagsCell>(cell)) configTagsCell(tags);
            return cell;
        }
    }
}

std::optional<CGFloat> KLPersonalHomePageController::tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                     const NSIndexPath& indexPath) {
    switch (indexPath.section()) {
        case 0: return kHeaderRowHeight;
        case 1:
        case 2: {
            // One detail cell is created on first need and reused for measuring all the detail
            // rows. If the nib gives none, the minimum height is used and creation is tried again
            // at the next request.
            if (!measuringCell_) measuringCell_ = cellFromNib<KLUserInfoDetailCell>(KLUserInfoDetailCell::kNibName);
            if (!measuringCell_) return KLUserInfoDetailCell::kMinimumHeight;
            // Must match the line limit set in the cell method, two lines in section 1 and three
            // in section 2, or the measured height would not fit the text shown.
            measuringCell_->rightLabel()->setNumberOfLines(indexPath.section() == 1 ? 2 : 3);
            return measuringCell_->heightOfCellByCurrentUserEntityItemType(GlobalObj::userInfoEntity(),
                                                                           indexPath.section() * 10 + indexPath.row());
        }
        default: {
            // A height reported by the tag cell, zero included, takes precedence over measuring.
            if (tagsCellHeight_ >= 0) return tagsCellHeight_;
            if (!measuringTagsCell_) measuringTagsCell_ = cellFromNib<KLMyTagsCell>(KLMyTagsCell::kNibName);
            if (!measuringTagsCell_) return KLMyTagsCell::kEmptyHeight;
            CGRect frame = measuringTagsCell_->frame();
            // The measuring cell is not laid out by the table, so it is given the table's current
            // width by hand before its height is asked for.
            frame.size.width = tableView->bounds().size.width;
            measuringTagsCell_->setFrame(frame);
            measuringTagsCell_->setIsOpenUp(tagsCellOpen_);
            return measuringTagsCell_->heightByTagModels(tagModels_);
        }
    }
}

std::optional<CGFloat> KLPersonalHomePageController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger section) {
    return section == 0 ? 0 : kHomeSectionGap;
}

std::optional<UIViewRef> KLPersonalHomePageController::tableViewViewForHeaderInSection(const UITableViewRef& tableView,
                                                                                       NSInteger section) {
    // Answers with a null view inside the optional, which differs from an empty optional. It goes
    // with the zero header height of section 0; the other sections get a transparent strip of
    // kHomeSectionGap.
    if (section == 0) return UIViewRef();
    auto gap = alloc<UIView>();
    gap->initWithFrame(CGRectMake(0, 0, tableView->bounds().size.width, kHomeSectionGap));
    gap->setBackgroundColor(UIColor::clearColor());
    return gap;
}

void KLPersonalHomePageController::tableViewWillDisplayCellForRowAtIndexPath(const UITableViewRef&, const UITableViewCellRef& cell,
                                                                            const NSIndexPath& indexPath) {
    // The tag row is configured once more just before it is shown; with no tags, the setup from
    // the cell method is left as it is.
    if (indexPath.section() != 3 || tagModels_->empty()) return;
    if (auto tags = std::dynamic_pointer_cast<KLMyTagsCell>(cell)) configTagsCell(tags);
}
