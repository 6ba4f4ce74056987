/*
 * Shows the passengers a driver follows as a grid and lets the driver open or unfollow them.
 * Everything turns on navState_: 0 is browsing, 1 is editing with nothing selected, 2 is editing
 * with at least one selected, and setNavState rebuilds the bar buttons to match. Passengers are
 * shared JSON items; a selected one carries a flag in its JSON and is also held in selection_, so
 * both must change together. Each change to the list is followed by setNavState and then
 * updateEmptyView, which swaps the grid's rules button for the empty view.
 */
#include "social/friends/KLMyAttentionController.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "core/api/KLPhpClient.h"
#include "core/api/KLServerConfig.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/collection/UICollectionViewFlowLayout.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "shell/routing/KLWebViewController.h"
#include "social/friends/KLMyAttentionCollectionCell.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLPalette.h"
#include "ui/UIView+Loading.h"
#include "ui/controls/KLBookOrderWatermarkView.h"

KELO_CLASS(KLMyAttentionController) {}

namespace {

// Registers the scene during static initialisation; the variable is kept only for that side
// effect.
[[maybe_unused]] const bool kKLMyAttentionControllerStoryboardRegistered = [] {
    platform::registerStoryboard(KLMyAttentionController::kStoryboardName)
        .scene(KLMyAttentionController::kIdentifier, [] { return alloc<KLMyAttentionController>(); });
    return true;
}();

constexpr const char* kFollowRulesTitle = "关注规则说明";

// The flag lives in the item itself as the string "1" or "0", where the cell reads it too. A
// missing flag, as in an item never tapped, counts as not selected.
bool attentionSelected(const Json& item) { return platform::stringValue(item, "deleSelected").value_or("") == "1"; }

// The base of both requests. With no user at hand user_cid is sent empty, not left out.
ValueDictionary attentionParams() {
    ValueDictionary params;
    auto user = GlobalObj::userInfoEntity();
    params.set("user_cid", user ? user->cid : std::string());
    return params;
}

}  // namespace

KLMyAttentionController::~KLMyAttentionController() {
    // A block observer stays registered until its token is removed. The token is null if the view
    // never loaded.
    if (editObserver_) NSNotificationCenter::defaultCenter()->removeObserver(editObserver_.get());
}

void KLMyAttentionController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("我的关注");
    auto content = contentView();
    const CGSize size = content->bounds().size;

    auto layout = alloc<UICollectionViewFlowLayout>();
    collectionView_ = alloc<UICollectionView>();
    // Uses the same frame rule as setBottomDistance, which moves the bottom edge later.
    collectionView_->initWithFrameCollectionViewLayout(CGRectMake(0, 0, size.width, size.height - bottomDistance_), layout);
    collectionView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    collectionView_->setBackgroundColor(KLPalette::rgb(245, 245, 245));
    collectionView_->setAlwaysBounceVertical(true);
    collectionView_->setShowsVerticalScrollIndicator(false);
    collectionView_->registerClassForCellWithReuseIdentifier<KLMyAttentionCollectionCell>(KLMyAttentionCollectionCell::kReuseIdentifier);
    auto me = self<KLMyAttentionController>();
    collectionView_->setDataSource(std::static_pointer_cast<UICollectionViewDataSource>(me));
    collectionView_->setDelegate(std::static_pointer_cast<UICollectionViewDelegate>(me));
    content->addSubview(collectionView_);

    attentionBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    attentionBtn_->setFrame(CGRectMake(0, size.height - kRulesButtonHeight, size.width, kRulesButtonHeight));
    attentionBtn_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    attentionBtn_->setTitle(kFollowRulesTitle, UIControlStateNormal);
    attentionBtn_->setTitleColor(KLPalette::rgb(102, 102, 102), UIControlStateNormal);
    attentionBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    attentionBtn_->setImage(UIImage::imageNamed("B1_icon_rule"), UIControlStateNormal);
    attentionBtn_->addTarget(me, SEL("attentionBtnClick:", &KLMyAttentionController::attentionBtnClick), UIControlEventTouchUpInside);
    content->addSubview(attentionBtn_);

    // The list is still empty here, so this gives the back arrow and no edit button; the reply to
    // loadPassengers calls it again.
    setNavState(0);
    // The notification center keeps the block, so a strong reference in it would keep the screen
    // alive and its destructor, which removes the observer, would never run.
    std::weak_ptr<KLMyAttentionController> weak = me;
    editObserver_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        kEditNotification, nullptr, nullptr, [weak](const std::shared_ptr<NSNotification>&) {
            if (auto screen = weak.lock()) screen->flipVisibleCells(true);
        });
    loadPassengers();
}

// Appends to passengers_ without clearing it, which fits its single call from viewDidLoad; a
// second call would list passengers twice. On failure only the loading view goes: the grid stays
// as it was and no empty view appears, since nothing is known about the list.
void KLMyAttentionController::loadPassengers() {
    UIView_Loading::showLoading(contentView());
    std::weak_ptr<KLMyAttentionController> weak = self<KLMyAttentionController>();
    // Both handlers hold the screen weakly, so a slow reply does not keep a closed screen alive.
    KLPhpClient::request(
        "/BookingDriver/getWatchedPassengers", attentionParams(),
        [weak](const NSErrorPtr&, const std::optional<Json>& reply) {
            auto me = weak.lock();
            if (!me) return;
            UIView_Loading::hideLoading(me->contentView());
            // A reply without a "passengers" array is treated as an empty list and leads to the
            // empty view.
            const Json* list = reply ? platform::jsonMember(*reply, "passengers") : nullptr;
            if (list && list->is_array()) {
                for (const Json& item : *list) {
                    // Elements that are not objects are dropped because later code writes the
                    // selection flag by key, which the JSON library rejects with an exception on a
                    // string, number or array.
                    if (item.is_object()) me->passengers_.push_back(std::make_shared<Json>(item));
                }
            }
            me->setNavState(0);
            me->updateEmptyView();
        },
        [weak](const NSErrorPtr&, const std::optional<Json>&) {
            if (auto me = weak.lock()) UIView_Loading::hideLoading(me->contentView());
        });
}

// Makes new bar buttons on each call. Only state 0 reloads the grid; in states 1 and 2 the cells
// on screen are left to the flip or to the reload of the one tapped, and cells that scroll in
// later get the state through configWithItem.
void KLMyAttentionController::setNavState(long state) {
    navState_ = state;
    auto me = self<NSObject>();
    auto left = alloc<KLBarButtonItem>();
    if (state == 0) {
        auto arrow = UIImage::imageNamed("f5_icon_arrow_left");
        left->initWithImage(arrow ? arrow->imageWithRenderingMode(UIImageRenderingModeAlwaysOriginal) : nullptr, 0, me,
                            SEL("goBack", &KLMyAttentionController::goBack));
        setLeftItem(left);
        // With nobody to remove there is nothing to edit, so callers must change passengers_
        // before they call this.
        if (passengers_.empty()) {
            setRightItem(nullptr);
        } else {
            auto edit = alloc<KLBarButtonItem>();
            edit->initWithTitle("编辑", 0, me, SEL("editClick", &KLMyAttentionController::editClick));
            setRightItem(edit);
        }
        if (collectionView_) collectionView_->reloadData();
        return;
    }
    left->initWithTitle("取消", 0, me, SEL("cancelEditClick", &KLMyAttentionController::cancelEditClick));
    setLeftItem(left);
    auto remove = alloc<KLBarButtonItem>();
    remove->initWithTitle("删除", KLBarButtonItem::kFilledStyle, me, SEL("deleteClick", &KLMyAttentionController::deleteClick));
    // Deleting needs a selection, which is just what state 2 means.
    remove->setEnable(state == 2);
    setRightItem(remove);
}

void KLMyAttentionController::editClick() {
    if (navState_ != 0) return;
    setNavState(1);
    // The state is set first because the observer added in viewDidLoad runs within this call and
    // flips the visible cells at once.
    NSNotificationCenter::defaultCenter()->postNotificationName(kEditNotification, nullptr);
}

// The flags are cleared before setNavState(0), whose reload reads them again; otherwise the old
// ticks would return at the next edit. The items are written through shared pointers, so the const
// reference does not prevent it.
void KLMyAttentionController::cancelEditClick() {
    for (const Item& item : passengers_) (*item)["deleSelected"] = "0";
    selection_.clear();
    flipVisibleCells(false);
    setNavState(0);
}

// Sends the selected ids in one request, joined by semicolons: ids 12 and 34 become "12;34". The
// list changes only in the success handler. No failure handler is given, so after a failed request
// the selection and the editing state are still there for another try.
void KLMyAttentionController::deleteClick() {
    if (navState_ != 2 || selection_.empty()) return;
    std::string cids;
    for (const Item& item : selection_) {
        if (!cids.empty()) cids += ";";
        cids += platform::stringValue(*item, "passenger_cid").value_or("");
    }
    ValueDictionary params = attentionParams();
    params.set("passenger_cid", cids);
    std::weak_ptr<KLMyAttentionController> weak = self<KLMyAttentionController>();
    // The items asked for go, even if the selection changed while the request ran.
    const std::vector<Item> asked = selection_;
    KLPhpClient::request("/BookingDriver/removeWatchedPassenger", params, [weak, asked](const NSErrorPtr&, const std::optional<Json>&) {
        auto me = weak.lock();
        if (!me) return;
        // Compares pointers and not contents, so two entries with equal data stay distinct. This
        // works because passengers_ and selection_ share the same item objects.
        std::erase_if(me->passengers_, [&asked](const Item& item) { return std::find(asked.begin(), asked.end(), item) != asked.end(); });
        me->selection_.clear();
        // Leaves editing; the reload brings the gender icons back without a flip.
        me->setNavState(0);
        me->updateEmptyView();
    }, nullptr);
}

// Takes out one passenger by position and sends no request. An index below 0 or past the end is
// ignored.
void KLMyAttentionController::removePassangerFromListByIndex(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= passengers_.size()) return;
    // This copy keeps the item alive after the erase, so that it can still be looked for in
    // selection_.
    const Item gone = passengers_[static_cast<std::size_t>(index)];
    passengers_.erase(passengers_.begin() + index);
    std::erase(selection_, gone);
    setNavState(0);
    updateEmptyView();
}

// Switches between two layouts. With passengers, the grid ends above the rules button; without
// any, the empty view covers the content, the grid takes the full height and the button hides, as
// the empty view has its own link to the rules. It uses attentionBtn_ unchecked, so viewDidLoad
// must have run.
void KLMyAttentionController::updateEmptyView() {
    if (!passengers_.empty()) {
        if (emptyView_) emptyView_->removeFromSuperview();
        setBottomDistance(kRulesButtonHeight);
        attentionBtn_->setHidden(false);
        return;
    }
    // Loaded on first need and then kept, so its texts and link target are set up once. If loading
    // fails, the grid and the rules button stay as they are.
    if (!emptyView_) {
        emptyView_ = KLBookOrderWatermarkView::loadFromNib();
        if (!emptyView_) return;
        emptyView_->tipLabel()->setText("还没有关注任何人哦");
        emptyView_->linkBtn()->setTitle(kFollowRulesTitle, UIControlStateNormal);
        emptyView_->linkBtn()->setHidden(false);
        emptyView_->linkBtn()->addTarget(self<NSObject>(), SEL("waterBtnClick", &KLMyAttentionController::waterBtnClick),
                                         UIControlEventTouchUpInside);
    }
    // Set each time it is shown, since the content may have changed size while the view was
    // detached.
    emptyView_->setFrame(contentView()->bounds());
    emptyView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    contentView()->addSubview(emptyView_);
    setBottomDistance(0);
    attentionBtn_->setHidden(true);
}

std::shared_ptr<KLBookOrderWatermarkView> KLMyAttentionController::shownEmptyView() const {
    // emptyView_ outlives its time on screen, so being in a view hierarchy is what tells whether
    // it is shown.
    return emptyView_ && emptyView_->superview() ? emptyView_ : nullptr;
}

// Remembers the distance even before the grid exists; viewDidLoad then uses it for the first
// frame.
void KLMyAttentionController::setBottomDistance(CGFloat distance) {
    bottomDistance_ = distance;
    if (!collectionView_) return;
    const CGRect bounds = contentView()->bounds();
    collectionView_->setFrame(CGRectMake(0, 0, bounds.size.width, bounds.size.height - distance));
}

void KLMyAttentionController::flipVisibleCells(bool editing) {
    if (!collectionView_) return;
    for (const auto& cell : collectionView_->visibleCells()) {
        // Reaches only cells on screen; the others take the right mark from navState_ when they
        // are next configured.
        if (auto item = std::dynamic_pointer_cast<KLMyAttentionCollectionCell>(cell)) item->flip(editing);
    }
}

void KLMyAttentionController::attentionBtnClick(const std::shared_ptr<NSObject>&) { pushFollowRules(); }

void KLMyAttentionController::waterBtnClick() { pushFollowRules(); }

// Shared by the rules button and the empty view's link. If the web page screen can't be made,
// nothing is pushed.
void KLMyAttentionController::pushFollowRules() {
    auto board = UIStoryboard::storyboardWithName(KLWebViewController::kStoryboardName, nullptr);
    auto page = std::dynamic_pointer_cast<KLWebViewController>(board ? board->instantiateInitialViewController() : nullptr);
    if (!page) return;
    // Trailing slashes are stripped, two or more as well as one, so the path is joined to a host
    // that never ends in a slash.
    std::string host = KLServerConfig::WebHost();
    while (!host.empty() && host.back() == '/') host.pop_back();
    page->setWebUrl(host + kFollowRulesPath);
    if (auto nav = navigationController()) nav->pushViewController(page, true);
}

NSInteger KLMyAttentionController::collectionViewNumberOfItemsInSection(const UICollectionViewRef&, NSInteger) {
    return static_cast<NSInteger>(passengers_.size());
}

UICollectionViewCellRef KLMyAttentionController::collectionViewCellForItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                                                      const NSIndexPath& indexPath) {
    auto cell = collectionView->dequeueReusableCellWithReuseIdentifier(KLMyAttentionCollectionCell::kReuseIdentifier, indexPath);
    auto attention = std::dynamic_pointer_cast<KLMyAttentionCollectionCell>(cell);
    const auto index = static_cast<std::size_t>(indexPath.item());
    // An index past the end of the list leaves the cell unfilled instead of reading outside the
    // vector.
    if (attention && index < passengers_.size()) attention->configWithItem(*passengers_[index], navState_);
    return cell;
}

// A tap opens the profile in state 0 and toggles the selection in the editing states.
void KLMyAttentionController::collectionViewDidSelectItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                                    const NSIndexPath& indexPath) {
    const auto index = static_cast<std::size_t>(indexPath.item());
    if (index >= passengers_.size()) return;
    // Copies the pointer and not the JSON, so the flag written below lands in the item that
    // passengers_ holds.
    const Item item = passengers_[index];
    if (navState_ == 0) {
        const std::string cid = platform::stringValue(*item, "passenger_cid").value_or("");
        // A passenger without an id has no profile to ask for, so the tap does nothing.
        if (cid.empty()) return;
        auto profile = alloc<KLUserProfileCheckController>();
        profile->init();
        profile->setCheckid(cid);
        profile->setCheckrole(1);
        // The position counts within passengers_ at the time of the tap and is right only while
        // the list keeps its order.
        profile->setSelectedIndex(static_cast<std::int32_t>(index));
        profile->setType(1);
        profile->setDelegate(std::dynamic_pointer_cast<KLUserProfileCheckControllerDelegate>(self<NSObject>()));
        if (auto nav = navigationController()) nav->pushViewController(profile, true);
        return;
    }
    if (attentionSelected(*item)) {
        (*item)["deleSelected"] = "0";
        std::erase(selection_, item);
    } else {
        (*item)["deleSelected"] = "1";
        selection_.push_back(item);
    }
    // Computed from what is left: removing the last selected item goes back to 1 and disables
    // deleting, while the first one picked goes to 2.
    setNavState(selection_.empty() ? 1 : 2);
    // Setting state 1 or 2 reloads nothing, so the tapped cell is redrawn here to show its new
    // mark.
    collectionView->reloadItemsAtIndexPaths({indexPath});
}

std::optional<CGSize> KLMyAttentionController::collectionViewLayoutSizeForItemAtIndexPath(const UICollectionViewRef&,
                                                                                         const std::shared_ptr<UICollectionViewLayout>&,
                                                                                         const NSIndexPath&) {
    // Gives three cells a row with 20 points to spare: on a 320-point screen each is 100 wide and
    // 110 high, and a fourth would not fit. The flow layout spreads the spare width between the
    // cells of a full row, 10 points per gap.
    const CGFloat width = (UIScreen::mainScreen()->bounds().size.width - 20) / 3;
    return CGSizeMake(width, width + 10);
}

std::optional<UIEdgeInsets> KLMyAttentionController::collectionViewLayoutInsetForSectionAtIndex(
    const UICollectionViewRef&, const std::shared_ptr<UICollectionViewLayout>&, NSInteger) {
    return UIEdgeInsetsZero;
}

std::optional<CGFloat> KLMyAttentionController::collectionViewLayoutMinimumLineSpacingForSectionAtIndex(
    const UICollectionViewRef&, const std::shared_ptr<UICollectionViewLayout>&, NSInteger) {
    return CGFloat(10);
}

std::optional<CGFloat> KLMyAttentionController::collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(
    const UICollectionViewRef&, const std::shared_ptr<UICollectionViewLayout>&, NSInteger) {
    // Only a minimum. The visible gaps come from the 20 points the cell width leaves free, so a
    // larger value here matters once two gaps need more than that.
    return CGFloat(0);
}
