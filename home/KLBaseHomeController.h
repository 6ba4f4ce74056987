#pragma once
// The common base of the passenger and the driver home: a refreshable table whose header is a
// carousel of the server's events ("/Menu/getSysEventList" for the role), with the sections
//   0  the subclass's first row (nearby users; the certification banner)
//   1  the folded block of current orders, only while an order is active ("我的订单", the first
//      order, "展开"/"收起")
//   2  the entrance grid
//   3  the subclass's one-key ads
//   4  every pending order under "我的订单", only while no order is active
// It refreshes the home information and the carousel every time it comes on screen and on
// pull-to-refresh (the refresh ends on the information's "update" or "failed"), and fades the
// container's bar and controls as the list scrolls. The carousel reloads only when the
// events change (compared by the MD5 of their pretty text with sorted keys). The events and
// the orders each take only the newest reply asked for: an older one landing late is dropped.

#include <memory>
#include <optional>
#include <vector>

#include "core/api/NewestReply.h"
#include "platform/foundation/values/Value.h"
#include "ui/controls/KLCarouselView.h"
#include "ui/screens/KLRefreshTableController.h"

class KLHomeEntranceView;
class KLHomeCell;

class KLBaseHomeController : public KLRefreshTableController, public KLCarouselDatasource, public KLCarouselDelegate {
public:
    static constexpr CGFloat kHomeRowHeight = 45;
    static constexpr double kActiveOrderWindow = 3600;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void startRefreshing() override;
    void reloadEventList();
    virtual void homeInfoUpdated();
    virtual bool hasActiveOrder() const { return false; }
    void resetNavbarColor();
    void scrollViewDidScroll(const UIScrollViewRef& scrollView) override;

    // The orders sorted: answered ("replied") first, on the road ("onride") last, the rest by
    // planned start; the same status by planned start.
    static std::vector<ValueDictionary> sortedOrders(std::vector<ValueDictionary> orders);
    // "yyyyMMddHHmmss" as seconds since 1970 (Asia/Shanghai); nullopt for another text.
    static std::optional<double> planStartSeconds(const Value& order);

    long numberOfPage(const std::shared_ptr<KLCarouselView>& carousel) override;
    std::string imageOfCarouselAtIndex(const std::shared_ptr<KLCarouselView>& carousel, long index) override;
    void caroselDidSelect(const std::shared_ptr<KLCarouselView>& carousel, long index) override;

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

    long role() const { return role_; }
    const std::optional<ValueArray>& banners() const { return banners_; }
    const std::optional<std::vector<ValueDictionary>>& orders() const { return orders_; }
    bool expand() const { return expand_; }
    const std::shared_ptr<KLCarouselView>& adCarousel() const { return adCarousel_; }
    const std::shared_ptr<KLHomeEntranceView>& homeEntrances() const { return homeEntrances_; }

protected:
    // Hooks of the subclasses.
    virtual NSInteger firstSectionRows() const { return 0; }
    virtual NSInteger adRows() const { return 0; }
    virtual UITableViewCellRef cellForOwnRow(const UITableViewRef& tableView, const NSIndexPath& indexPath);
    virtual UITableViewCellRef orderCell(const UITableViewRef& tableView, const ValueDictionary& order);
    virtual CGFloat orderRowHeight(const ValueDictionary& order) const { (void)order; return 110; }
    virtual void didSelectOwnRow(const NSIndexPath& indexPath) { (void)indexPath; }
    // The order block's taps (both homes; the passenger home asks for a login first).
    virtual bool orderTapsNeedLogin() const { return false; }
    virtual CGFloat entranceHeaderHeight() const { return hasActiveOrder() ? 5 : 0; }

    // The title row ("我的订单") and the fold row.
    UITableViewCellRef orderTitleCell(const UITableViewRef& tableView);
    UITableViewCellRef foldCell(const UITableViewRef& tableView);
    std::shared_ptr<KLHomeCell> homeCell(const UITableViewRef& tableView);
    // A "home" row for a one-key ad ("title", "description", "image_url").
    UITableViewCellRef adCell(const UITableViewRef& tableView, const Value& ad);
    void openAd(const Value& ad);
    // Sets the orders (sorted) and hands the first one to the home-screen shortcuts.
    void takeOrders(const ValueArray& list);

    long role_ = 1;
    std::optional<std::vector<ValueDictionary>> orders_;
    // The orders' requests (a home that decides it has none forgets the one on its way).
    NewestReply ordersReplies_;
    std::shared_ptr<KLHomeEntranceView> homeEntrances_;

private:
    std::size_t shownOrderRows() const;
    void toggleFold();
    void openOrderList();

    std::shared_ptr<KLCarouselView> adCarousel_;
    std::optional<ValueArray> banners_;
    NewestReply eventReplies_;
    bool expand_ = false;
};
