#pragma once
// The driver's home: on top of the base home, a banner of what stands between the driver and
// taking orders (certification, licence, account, appeal), the driver's one-key ads, the
// orders in progress and the published routes (section 5). Red dots on three entrances and on
// the routes follow the driver push counters. A tap on the banner leads into certification
// (first the agreement dialog when the driver has not agreed to booking rides) or the appeal
// screens; a route leads to the orders found for it and clears its dot. An order is active
// when the first one is "paid" within the hour or "replied".

#include <memory>
#include <optional>
#include <vector>

#include "home/KLBaseHomeController.h"
#include "ui/KLAlertView.h"

class KLDriverHomeController : public KLBaseHomeController, public KLAlertDelegate {
public:
    static constexpr long kAgreementAlertTag = 1010;
    static constexpr double kReddotDelay = 0.3;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void homeInfoUpdated() override;
    bool hasActiveOrder() const override;

    // The driver's status from the home information and the current user, and its banner text.
    long authStatus() const;
    static std::string authString(long status);

    void fetchDriverOrders();
    void fetchDriverRoutes();
    void updateReddot();
    void updateEntranceReddots();
    void updateRoutesSearchingReddots();
    void goValidate();
    void loadCarInfoView();
    bool carInfoIsEmpty() const;
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;

    const std::optional<std::vector<ValueDictionary>>& routes() const { return routes_; }
    const std::shared_ptr<KLAlertView>& agreementAlert() const { return agreementAlert_; }

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

protected:
    NSInteger firstSectionRows() const override;
    NSInteger adRows() const override;
    UITableViewCellRef cellForOwnRow(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    UITableViewCellRef orderCell(const UITableViewRef& tableView, const ValueDictionary& order) override;
    CGFloat orderRowHeight(const ValueDictionary&) const override { return 111; }
    void didSelectOwnRow(const NSIndexPath& indexPath) override;

private:
    void bannerTapped();
    void openAppeal();
    void showAgreement();
    void push(const UIViewControllerRef& controller);

    std::optional<std::vector<ValueDictionary>> routes_;
    NewestReply routesReplies_;
    UIViewControllerRef carInfoVC_;
    std::shared_ptr<KLAlertView> agreementAlert_;
};
