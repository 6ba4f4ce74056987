#pragma once
// The coupon list (route "coupon"). Menu mode (isMenu, the default): all of the user's coupons,
// titled "优惠券". Choose mode: the coupons for paying one ride, titled "可用优惠券": the
// server says per coupon whether it can pay the ride ("enable"); usable ones are section 0,
// the others section 1 under "不可用优惠券"; a tap on a usable one, or the no-coupon button,
// hands the choice back to the delegate and pops the screen.
//
// Pages come from "V3/Menu/getMyCouponsInfo" 20 at a time; a page reports more while
// page × 10 is below "total_count" (the server's list counts pages of 10). A page-1 reply
// replaces both sections. Each reply lands as the page it asked for: asking page 1 again drops
// the replies asked before. The add-coupon bar at the bottom adds a coupon by its code and puts
// it first in its section before page 1 is asked again. While the keyboard is up the bar rides
// on it and a tap on the list closes it.

#include <memory>
#include <optional>
#include <vector>

#include "core/api/PagedReplies.h"
#include "payment/coupon/KLDiscountHeadView.h"
#include "ui/CustomTableViewController.h"
#include "ui/screens/KLBaseController.h"

class KLBootmView;
class KLDiscountViewController;
class KLWaterMarkView;
class NSNotification;
class RideEntity;
class UITapGestureRecognizer;
class UserCouponEntity;
class CouponListEntity;

class discountDelegate {
public:
    virtual ~discountDelegate() = default;
    // The screen's couponEntity is the choice; none means no coupon.
    virtual void discountChooseBack(const std::shared_ptr<KLDiscountViewController>& controller) = 0;
};

class KLDiscountViewController : public KLBaseController,
                                 public CustomTableViewControllerDelegate,
                                 public KLDiscountHeadViewDelegate {
public:
    static constexpr CGFloat kRowHeight = 115;
    static constexpr CGFloat kUnusableHeaderHeight = 20;
    static constexpr const char* kCellIdentifier = "IDENTIFIER";

    // Menu mode.
    void init() override { initWithIsFromMenu(true); }
    void initWithIsFromMenu(bool isFromMenu);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Page 1 again, as a pull-to-refresh.
    void refresh();
    // "taxi_invitation", then the invite page.
    void invite();
    void disSelect();

    // ---- The list ----
    void sendRequset(bool isFirstPage) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    CGFloat tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

    // ---- The add-coupon bar ----
    void couponAddSuccess(const std::shared_ptr<KLDiscountHeadView>& headView) override;
    void showCouponRules() override;

    void keyboardWillShow(std::shared_ptr<NSNotification> notification);
    void keyboardWillHide(std::shared_ptr<NSNotification> notification);
    void hideKeyboard();

    // ---- Properties ----
    bool isMenu() const { return isMenu_; }
    void setIsMenu(bool isMenu) { isMenu_ = isMenu; }
    std::shared_ptr<discountDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<discountDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<UserCouponEntity>& couponEntity() const { return couponEntity_; }
    void setCouponEntity(const std::shared_ptr<UserCouponEntity>& coupon) { couponEntity_ = coupon; }
    const std::shared_ptr<RideEntity>& rideEntity() const { return rideEntity_; }
    void setRideEntity(const std::shared_ptr<RideEntity>& ride) { rideEntity_ = ride; }
    const std::vector<std::shared_ptr<UserCouponEntity>>& availableArray() const { return availableArray_; }
    const std::vector<std::shared_ptr<UserCouponEntity>>& unavailableArray() const { return unavailableArray_; }
    std::int64_t currentPage() const { return currentPage_; }
    bool isfresh() const { return isfresh_; }
    const std::shared_ptr<CustomTableViewController>& listController() const { return list_; }
    const std::shared_ptr<KLWaterMarkView>& waterMark() const { return waterMark_; }
    const std::shared_ptr<KLDiscountHeadView>& headView() const { return headView_; }
    const std::shared_ptr<KLBootmView>& bottomView() const { return bottomView_; }
    const std::optional<CGRect>& orgframe() const { return orgframe_; }

    // The invite page of the user and the coupon rules page.
    static std::string inviteAddress();
    static std::string rulesAddress();

private:
    void buildViews();
    void loadInfoDataWithPage(std::int64_t page);
    void reloadDateWithjsonModel(const std::shared_ptr<CouponListEntity>& page);
    std::shared_ptr<UserCouponEntity> couponAt(const NSIndexPath& indexPath) const;
    void pushPage(const std::string& address);
    // The list ends where the bar begins.
    void fitListToBar();

    bool isMenu_ = true;
    std::weak_ptr<discountDelegate> delegate_;
    std::shared_ptr<UserCouponEntity> couponEntity_;
    std::shared_ptr<RideEntity> rideEntity_;
    std::vector<std::shared_ptr<UserCouponEntity>> availableArray_;
    std::vector<std::shared_ptr<UserCouponEntity>> unavailableArray_;
    std::int64_t currentPage_ = 1;
    PagedReplies pages_;
    bool isfresh_ = false;
    std::shared_ptr<CustomTableViewController> list_;
    std::shared_ptr<KLWaterMarkView> waterMark_;
    std::shared_ptr<KLDiscountHeadView> headView_;
    std::shared_ptr<KLBootmView> bottomView_;
    std::shared_ptr<UITapGestureRecognizer> tap_;
    std::optional<CGRect> orgframe_;
    bool observingKeyboard_ = false;
};
