#pragma once
// The province-then-city picker ("家乡"): provinces under their initial letters; a tap on one
// slides in its cities; a tap on a city remembers it in the city history and hands it to the
// delegate, which closes the picker. The back arrow dismisses the picker when it is the first
// screen of its stack, and pops it otherwise.

#include <memory>

#include "map/KLCitiesListViewController.h"
#include "map/KLCityProvinceDataSource.h"
#include "ui/controls/KLSidePanableMainPicker.h"

class KLNormalCityAddressController : public KLSidePanableMainPicker {
public:
    std::shared_ptr<KLAddressSeleteDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLAddressSeleteDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<KLCityProvinceDataSource>& dataSource() const { return dataSource_; }

    void addressDidSelectWithCity(const Json& city);

    void viewDidLoad() override;
    ~KLNormalCityAddressController() override;

    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

private:
    void backAction();
    bool isPanel(const UITableViewRef& tableView) const;

    std::weak_ptr<KLAddressSeleteDelegate> delegate_;
    std::shared_ptr<KLCityProvinceDataSource> dataSource_;
    std::shared_ptr<NSObject> listObserver_;
};
