#pragma once
// The passenger's home: on top of the base home, the row of users setting off nearby (logged in
// only), the passenger's one-key ads and the pending orders, fetched whenever the home
// information counts some ("passenger_todo_count_v3"). An order is active when the first one
// is "new" or "paid" and starts within the hour either way, or is "replied". Logged out, taps
// on the order block lead to the login. It also tells the app whether the first order still
// waits for a driver (hasWaitingOrder of the home information).

#include "home/KLBaseHomeController.h"

class KLPassengerHomeController : public KLBaseHomeController {
public:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void homeInfoUpdated() override;
    bool hasActiveOrder() const override;

protected:
    NSInteger firstSectionRows() const override;
    NSInteger adRows() const override;
    UITableViewCellRef cellForOwnRow(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    UITableViewCellRef orderCell(const UITableViewRef& tableView, const ValueDictionary& order) override;
    CGFloat orderRowHeight(const ValueDictionary& order) const override;
    void didSelectOwnRow(const NSIndexPath& indexPath) override;
    bool orderTapsNeedLogin() const override { return true; }
    CGFloat entranceHeaderHeight() const override;

private:
    void fetchOrders();
    // Drops a reply asked for another user than the one logged in now.
    std::string fetchCid_;
};
