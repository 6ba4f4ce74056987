/*
 * Builds the coupon screen and keeps the fetched coupons, the table that draws them and the code
 * bar below it in step. viewDidLoad builds the views before it asks for the first page; a pull, a
 * further page and an added coupon go through sendRequset to loadInfoDataWithPage, whose reply
 * ends in reloadDateWithjsonModel. That method fills the two arrays that the row counts, couponAt,
 * the section header and the keyboard scrolling read, so a change to them has to be followed by
 * reloadData. isMenu_ decides both the views built and the request sent, so it has to be settled
 * before the view loads.
 */
#include "payment/coupon/KLDiscountViewController.h"

#include "core/api/HttpManager.h"
#include "core/api/KLServerConfig.h"
#include "core/model/RideEntity.h"
#include "core/session/KLAuth.h"
#include "payment/coupon/CouponListEntity.h"
#include "payment/coupon/KLBootmView.h"
#include "payment/coupon/KLDiscountCell.h"
#include "payment/coupon/UserCouponEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/uikit/view/NSValue.h"
#include "shell/routing/KLServerLinks.h"
#include "shell/routing/KLWebViewController.h"
#include "ui/CustomTableViewController.h"
#include "ui/KLPalette.h"
#include "ui/KLWaterMarkView.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLDiscountViewController) {
    cls.readonly("isMenu", [](KLDiscountViewController& c) { return c.isMenu(); });
}

void KLDiscountViewController::initWithIsFromMenu(bool isFromMenu) {
    // The base class is named outright: this class's own init() calls initWithIsFromMenu(true), so
    // a plain init() here would call itself without end.
    KLBaseController::init();
    isMenu_ = isFromMenu;
}

std::string KLDiscountViewController::inviteAddress() {
    // The path is joined on without a slash, so ApiHost() has to end with one, whereas
    // rulesAddress brings its own. With no user the id is empty and the address simply ends after
    // "encrypted_cid/".
    return KLServerConfig::ApiHost() + "H5/Invite/index/encrypted_cid/" + KLAuth::userCid().value_or("");
}

std::string KLDiscountViewController::rulesAddress() {
    return KLServerConfig::WebHost() + "/static" + "/h5/zhuanche/yhq/?user_cid=" + KLAuth::userCid().value_or("");
}

void KLDiscountViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    currentPage_ = 1;
    availableArray_.clear();
    unavailableArray_.clear();
    setTitle(isMenu_ ? "优惠券" : "可用优惠券");
    contentView()->setBackgroundColor(KLPalette::pageBackground());
    ZBNavigationController::setNavigationBarRightItemWithTitle("优惠机会", self<UIViewController>(),
                                                              SEL("invite", &KLDiscountViewController::invite));
    // Has to come before the request: the reply is drawn into list_ and waterMark_, which do not
    // exist until then.
    buildViews();
    // Nobody logged in: nothing to ask for (the server would end the session it does not have).
    if (KLAuth::isLoggedIn()) loadInfoDataWithPage(currentPage_);
}

void KLDiscountViewController::buildViews() {
    auto content = contentView();
    const CGRect bounds = content->bounds();

    // The bar is made first because its height decides where the list ends: in a content view 600
    // high, a bar of 60 sits at y = 540 and the list gets 540. Without a bar the list takes the
    // full height.
    headView_ = KLDiscountHeadView::initWithTarget(self());
    if (headView_) {
        const CGFloat height = headView_->bounds().size.height;
        headView_->setFrame(CGRectMake(0, bounds.size.height - height, bounds.size.width, height));
        content->addSubview(headView_);
    }

    list_ = alloc<CustomTableViewController>();
    list_->initWithNibName(CustomTableViewController::kNibName, nullptr);
    list_->setNeedRefresh(true);
    // Refreshing and the delegate are set before view() is first touched, since touching it is
    // what loads a controller's view.
    list_->setCustomTableViewDelegate(std::dynamic_pointer_cast<CustomTableViewControllerDelegate>(self()));
    addChildViewController(list_);
    const CGFloat listHeight = headView_ ? headView_->frame().origin.y : bounds.size.height;
    list_->view()->setFrame(CGRectMake(0, 0, bounds.size.width, listHeight));
    list_->view()->setBackgroundColor(UIColor::clearColor());
    content->addSubview(list_->view());
    list_->didMoveToParentViewController(self<UIViewController>());
    if (auto table = list_->table()) {
        table->setBackgroundColor(UIColor::clearColor());
        table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
        auto header = alloc<UIView>();
        header->initWithFrame(CGRectMake(0, 0, bounds.size.width, 8));
        header->setBackgroundColor(UIColor::clearColor());
        table->setTableHeaderView(header);
        table->setKeyboardDismissMode(UIScrollViewKeyboardDismissModeOnDrag);
        table->registerNibForCellReuseIdentifier("KLDiscountCell", kCellIdentifier);
    }
    // The list was added after the bar and would otherwise lie above it where the two overlap, as
    // they can while the bar moves with the keyboard.
    if (headView_) content->bringSubviewToFront(headView_);

    waterMark_ = alloc<KLWaterMarkView>();
    waterMark_->init();
    // A provisional frame: the water mark is not in any view yet, and reloadDateWithjsonModel fits
    // it to the table when it is needed.
    waterMark_->setFrame(CGRectMake(0, 0, bounds.size.width, listHeight));
    waterMark_->setImageName("icon_page_coupon");
    if (isMenu_) {
        waterMark_->setImageDescriptionAndLinkString("您还没有优惠券，快去看看其他优惠机会吧", std::string("优惠机会"));
        if (auto link = waterMark_->descriptionSmallLinkBtn()) {
            link->addTarget(self(), SEL("invite", &KLDiscountViewController::invite), UIControlEventTouchUpInside);
        }
    } else {
        waterMark_->setImageDescription("您还没有可以支付的优惠券哦");
        bottomView_ = KLBootmView::initWithStyle(1);
        if (bottomView_) {
            bottomView_->disSelectBtn->addTarget(self(), SEL("disSelect", &KLDiscountViewController::disSelect),
                                                 UIControlEventTouchUpInside);
            // Read once, while the views are built: a coupon chosen earlier has to be handed in
            // through setCouponEntity before the view loads, or the button starts disabled.
            bottomView_->disSelectBtn->setEnabled(couponEntity_ != nullptr);
            if (auto table = list_->table()) table->setTableFooterView(bottomView_);
        }
    }

    // Only created here. It is attached to the table while the keyboard is up, so that at other
    // times taps reach the rows undisturbed.
    tap_ = alloc<UITapGestureRecognizer>();
    tap_->initWithTarget(self(), SEL("hideKeyboard", &KLDiscountViewController::hideKeyboard));
}

void KLDiscountViewController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    // Appearing can happen repeatedly, for example on return from the invite page. The flag keeps
    // one registration per notification; a second one would run each handler twice.
    if (observingKeyboard_) return;
    observingKeyboard_ = true;
    auto center = NSNotificationCenter::defaultCenter();
    center->addObserver(self(), SEL("keyboardWillShow:", &KLDiscountViewController::keyboardWillShow),
                        UIKeyboardWillShowNotification, nullptr);
    center->addObserver(self(), SEL("keyboardWillHide:", &KLDiscountViewController::keyboardWillHide),
                        UIKeyboardWillHideNotification, nullptr);
}

void KLDiscountViewController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    if (!observingKeyboard_) return;
    observingKeyboard_ = false;
    auto center = NSNotificationCenter::defaultCenter();
    // Removed by name, so that other notifications this object may observe stay registered.
    center->removeObserver(this, UIKeyboardWillShowNotification, nullptr);
    center->removeObserver(this, UIKeyboardWillHideNotification, nullptr);
}

// ---- Pages ----

void KLDiscountViewController::refresh() { sendRequset(true); }

void KLDiscountViewController::sendRequset(bool isFirstPage) {
    // The first load in viewDidLoad does not pass through here, so isfresh_ is still false then
    // and the settle step leaves the list's loading view alone.
    isfresh_ = true;
    if (isFirstPage) currentPage_ = 1;
    loadInfoDataWithPage(currentPage_);
}

void KLDiscountViewController::loadInfoDataWithPage(std::int64_t page) {
    // The empty notice goes away as soon as a request starts and comes back only if the reply
    // counts no coupons.
    if (waterMark_) waterMark_->removeFromSuperview();
    ValueDictionary params;
    params.set("user_cid", KLAuth::userCid().value_or(""));
    params.set("token", KLAuth::token().value_or(""));
    params.set("page", NSString::stringWithFormat("%ld", static_cast<long>(page)));
    params.set("page_size", std::string("20"));
    // Choose mode names the ride to be paid so the server can judge each coupon against it;
    // without a ride the id sent is 0.
    if (!isMenu_) params.set("ride_id", std::to_string(rideEntity_ ? rideEntity_->_id : 0));
    // A pull or an added coupon while a page is on its way: each reply lands as the page it
    // asked for.
    auto [landed, failed] = PagedReplies::handle<CouponListEntity>(
        weakSelf<KLDiscountViewController>(), &KLDiscountViewController::pages_, pages_.next(page),
        {
            .show =
                [](KLDiscountViewController& me, const std::shared_ptr<CouponListEntity>& list, long asked) {
                    // Set before the reload, which reads currentPage_ to choose between replacing
                    // and appending. A page that fails leaves the number as it was, so the next
                    // sendRequset(false) asks for the same page again.
                    me.currentPage_ = asked;
                    me.reloadDateWithjsonModel(list);
                },
            .refused = [](KLDiscountViewController&, const std::string& message) { KLNotifyView::showMessage(message); },
            .settle =
                [](KLDiscountViewController& me) {
                    if (me.isfresh_ && me.list_) me.list_->hideLoadingView();
                },
        });
    HttpManager::sharedHttpManager()->httpRequestWithURL("V3/Menu/getMyCouponsInfo", params, std::move(landed),
                                                         std::move(failed), HttpModelClass::of<CouponListEntity>());
}

// Takes in one landed page, with currentPage_ already set to that page. A null page counts as a
// total of 0: it adds no coupons, shows the water mark and ends the paging.
void KLDiscountViewController::reloadDateWithjsonModel(const std::shared_ptr<CouponListEntity>& page) {
    const std::int32_t total = page ? page->total_count : 0;
    auto table = list_ ? list_->table() : nullptr;
    if (total == 0 && table && waterMark_) {
        waterMark_->setFrame(table->bounds());
        table->addSubview(waterMark_);
        // The water mark has just been laid over the whole table; without this it would cover the
        // no-coupon button in the footer.
        if (bottomView_) table->bringSubviewToFront(bottomView_);
    }
    if (currentPage_ == 1) {
        availableArray_.clear();
        unavailableArray_.clear();
    }
    if (page) {
        for (const auto& coupon : page->list) {
            // Menu mode files every coupon here whatever its enable value, which keeps the
            // server's order in a single section.
            if (isMenu_ || coupon->enable == 1) availableArray_.push_back(coupon);
            else unavailableArray_.push_back(coupon);
        }
    }
    if (table) table->reloadData();
    const bool more = currentPage_ * 10 < total;
    // The list has to be told whether this was page 1 before the number moves on. With a total of
    // 21, page 1 reports first and more, then currentPage_ becomes 2; page 2 gives 20 < 21 and
    // moves to 3; page 3 gives 30 and the number stays at 3.
    if (list_) list_->doAfterRequestSuccessAndHavaMore(currentPage_ == 1, more);
    if (more) ++currentPage_;
}

// ---- Rows ----

std::optional<NSInteger> KLDiscountViewController::numberOfSectionsInTableView(const UITableViewRef&) {
    // Choose mode has its second section even when it is empty; the header height of 0 then keeps
    // it out of sight.
    return isMenu_ ? 1 : 2;
}

NSInteger KLDiscountViewController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger section) {
    if (isMenu_) return static_cast<NSInteger>(availableArray_.size() + unavailableArray_.size());
    return static_cast<NSInteger>(section == 0 ? availableArray_.size() : unavailableArray_.size());
}

CGFloat KLDiscountViewController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    return kRowHeight;
}

// Maps a table position to its coupon, or null when the arrays hold none there. Menu mode reads
// the two arrays as one: with 3 available and 2 unavailable, row 4 leaves a rest of 1 and gives
// the second unavailable coupon, while row 5 gives null. A negative row turns into a huge unsigned
// number and gives null too.
std::shared_ptr<UserCouponEntity> KLDiscountViewController::couponAt(const NSIndexPath& indexPath) const {
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (isMenu_) {
        if (row < availableArray_.size()) return availableArray_[row];
        const std::size_t rest = row - availableArray_.size();
        return rest < unavailableArray_.size() ? unavailableArray_[rest] : nullptr;
    }
    const auto& list = indexPath.section() == 0 ? availableArray_ : unavailableArray_;
    return row < list.size() ? list[row] : nullptr;
}

UITableViewCellRef KLDiscountViewController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                            const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KLDiscountCell>(tableView->dequeueReusableCellWithIdentifier(kCellIdentifier));
    // The table must be given a cell, so an unstyled one stands in when the nib yields no
    // KLDiscountCell.
    if (!cell) {
        auto plain = alloc<UITableViewCell>();
        plain->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, "plain");
        return plain;
    }
    auto coupon = couponAt(indexPath);
    cell->configCellWithUserCouponEntity(coupon, isMenu_);
    // Set on each pass, both ways, because a reused cell still carries the mark of its former row.
    // Ids are compared rather than pointers, since a reload brings new objects for the same
    // coupons.
    cell->checkImage->setHidden(!(couponEntity_ && coupon && couponEntity_->_id == coupon->_id));
    return cell;
}

std::optional<CGFloat> KLDiscountViewController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger section) {
    return section == 1 && !isMenu_ && !unavailableArray_.empty() ? kUnusableHeaderHeight : 0;
}

std::optional<UIViewRef> KLDiscountViewController::tableViewViewForHeaderInSection(const UITableViewRef& tableView,
                                                                                  NSInteger section) {
    // The same condition as in tableViewHeightForHeaderInSection; the two have to change together,
    // or a title would get no room or an empty gap would appear.
    if (section != 1 || isMenu_ || unavailableArray_.empty()) return UIViewRef();
    const CGFloat width = tableView->bounds().size.width;
    auto header = alloc<UIView>();
    header->initWithFrame(CGRectMake(0, 0, width, kUnusableHeaderHeight));
    header->setBackgroundColor(KLPalette::pageBackground());
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectZero);
    label->setText("不可用优惠券");
    label->setFont(UIFont::systemFontOfSize(12));
    label->setTextColor(KLPalette::textPlaceholder());
    label->sizeToFit();
    const CGSize size = label->bounds().size;
    const CGFloat left = (width - size.width) / 2;
    label->setFrame(CGRectMake(left, (kUnusableHeaderHeight - size.height) / 2, size.width, size.height));
    header->addSubview(label);
    // A hairline on either side of the title, 15 from the edge and 5 from the text. At width 320
    // with a title 60 wide, left is 130: one line runs from 15 to 125, the other from 195 to 305.
    // The lower bound of 0 keeps a long title from giving negative widths.
    for (const CGRect& frame : {CGRectMake(15, kUnusableHeaderHeight / 2, std::max<CGFloat>(0, left - 5 - 15), 0.5),
                                CGRectMake(left + size.width + 5, kUnusableHeaderHeight / 2,
                                           std::max<CGFloat>(0, width - 15 - (left + size.width + 5)), 0.5)}) {
        auto line = alloc<UIView>();
        line->initWithFrame(frame);
        line->setBackgroundColor(KLPalette::separator());
        header->addSubview(line);
    }
    return header;
}

void KLDiscountViewController::tableViewDidSelectRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    if (isMenu_ || indexPath.section() != 0) return;
    auto coupon = couponAt(indexPath);
    if (!coupon) return;
    // Stored before the delegate is called, because the delegate reads the choice from this
    // controller.
    couponEntity_ = coupon;
    // Holds the screen through the callback and the pop, either of which may release its last
    // other owner.
    auto keep = self<KLDiscountViewController>();
    if (auto d = delegate()) d->discountChooseBack(keep);
    UsageAnalytics::primary()->event("taxi_passenger_coupon");
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KLDiscountViewController::disSelect() {
    // Cleared first, so that the delegate finds no coupon and takes that as the answer.
    couponEntity_.reset();
    auto keep = self<KLDiscountViewController>();
    if (auto d = delegate()) d->discountChooseBack(keep);
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// ---- Adding ----

void KLDiscountViewController::couponAddSuccess(const std::shared_ptr<KLDiscountHeadView>& headView) {
    auto coupon = headView ? headView->couponEntity() : nullptr;
    if (coupon) {
        auto& section = isMenu_ || coupon->enable != 0 ? availableArray_ : unavailableArray_;
        // Shows the new coupon at once instead of after the round trip. The page-1 reply clears
        // both arrays before filling them, so the coupon does not end up listed twice; if that
        // request fails, this row stays.
        section.insert(section.begin(), coupon);
    }
    if (waterMark_) waterMark_->removeFromSuperview();
    if (auto table = list_ ? list_->table() : nullptr) table->reloadData();
    refresh();
}

void KLDiscountViewController::invite() {
    UsageAnalytics::primary()->event("taxi_invitation");
    pushPage(inviteAddress());
}

void KLDiscountViewController::showCouponRules() { pushPage(rulesAddress()); }

void KLDiscountViewController::pushPage(const std::string& address) {
    auto page = KLServerLinks::webPageFor(address);
    auto navigation = navigationController();
    // An address that yields no page, or a screen outside a navigation stack, makes this a silent
    // no-op.
    if (page && navigation) navigation->pushViewController(page, true);
}

// ---- The keyboard ----

void KLDiscountViewController::hideKeyboard() { contentView()->endEditing(true); }

// Reads the bar's present frame, so it has to run after the bar is moved. The list starts at y =
// 0, which is why the bar's y serves directly as the height.
void KLDiscountViewController::fitListToBar() {
    if (!list_ || !headView_) return;
    CGRect frame = list_->view()->frame();
    frame.size.height = headView_->frame().origin.y;
    list_->view()->setFrame(frame);
}

void KLDiscountViewController::keyboardWillShow(std::shared_ptr<NSNotification> notification) {
    if (!notification || !headView_ || !list_) return;
    auto table = list_->table();
    if (table && tap_) table->addGestureRecognizer(tap_);
    // The resting frame is taken once and kept, because this notification can come again while the
    // bar is already raised. With the bar at rest at 540, a keyboard of 250 lifts it to 290; if
    // the keyboard then grows to 300, the bar goes to 540 - 300 = 240, not to 290 - 300 = -10.
    if (!orgframe_ || orgframe_->size.height == 0) orgframe_ = headView_->frame();
    const ValueDictionary& info = notification->userInfo();
    auto endValue = info[UIKeyboardFrameEndUserInfoKey].object<NSValue>();
    const CGFloat height = endValue ? endValue->CGRectValue().size.height : 0;
    const double duration = info[UIKeyboardAnimationDurationUserInfoKey].doubleValue();
    CGRect raised = *orgframe_;
    raised.origin.y -= height;
    auto me = self<KLDiscountViewController>();
    UIView::animateWithDuration(duration, [me, raised] {
        me->headView_->setFrame(raised);
        me->fitListToBar();
    });
    // With no rows the index of the last one would be -1, so nothing is scrolled. Otherwise the
    // last row is brought to the bottom edge of the shortened list: in choose mode that is in
    // section 1 if it has rows, else in section 0.
    if (!table || (availableArray_.empty() && unavailableArray_.empty())) return;
    if (!isMenu_ && !unavailableArray_.empty()) {
        table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRowInSection(static_cast<NSInteger>(unavailableArray_.size()) - 1, 1),
                                      UITableViewScrollPositionBottom, false);
    } else if (!isMenu_ && !availableArray_.empty()) {
        table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRowInSection(static_cast<NSInteger>(availableArray_.size()) - 1, 0),
                                      UITableViewScrollPositionBottom, false);
    } else if (isMenu_) {
        const auto rows = static_cast<NSInteger>(availableArray_.size() + unavailableArray_.size());
        table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRowInSection(rows - 1, 0), UITableViewScrollPositionBottom, false);
    }
}

void KLDiscountViewController::keyboardWillHide(std::shared_ptr<NSNotification> notification) {
    if (!headView_ || !list_) return;
    auto table = list_->table();
    // Taken off before the frame check, so row taps work again even when there is no resting frame
    // to go back to.
    if (table && tap_) table->removeGestureRecognizer(tap_);
    if (!orgframe_) return;
    const double duration = notification ? notification->userInfo()[UIKeyboardAnimationDurationUserInfoKey].doubleValue() : 0;
    // orgframe_ itself is kept, so the next showing of the keyboard starts from the same resting
    // place.
    const CGRect back = *orgframe_;
    auto me = self<KLDiscountViewController>();
    UIView::animateWithDuration(duration, [me, back] {
        me->headView_->setFrame(back);
        me->fitListToBar();
    });
}
