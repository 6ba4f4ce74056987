#pragma once
// The same-way companions of one of the passenger's rides ("顺路小伙伴"), pushed by the waiting
// order's screen with that ride: "顺路车主" (drivers' routes) and "顺路乘客" (passengers'
// orders). Unless the ride is intercity or tourism, up to four recommended same-way drivers
// ("/BookingPassenger/getSameWayDriverList", page 1, size 4) show as a banner under the first
// tab; tapping it opens "更多顺路车主", and the banner's first showing on the device puts the
// spotlight guide "新增顺路车主，尝试主动联系他们吧" over it (gone when the page goes). The page
// only reads the ride. A tab's screen stays on its page when the page scrolls out of sight.
// Making page 0 again replaces the earlier banner.

#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/values/Json.h"
#include "ui/screens/KLSegementController.h"

class KLMoreSameWayDriversView;
class RideEntity;

class KLSameWayRideListWrapperController : public KLSegementController {
public:
    void initWithLastRideEntity(const std::shared_ptr<RideEntity>& ride);

    const std::shared_ptr<RideEntity>& lastRideEntity() const { return lastRideEntity_; }
    const std::optional<std::vector<Json>>& moreDrivers() const { return moreDrivers_; }
    const std::shared_ptr<KLMoreSameWayDriversView>& moreDriversView() const { return moreDriversView_; }

    void fetchMoreSameDrivers();
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    UICollectionViewCellRef collectionViewCellForItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                                 const NSIndexPath& indexPath) override;
    void collectionViewDidEndDisplayingCellForItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                              const UICollectionViewCellRef& cell,
                                                              const NSIndexPath& indexPath) override;

private:
    void openMoreDrivers();

    std::shared_ptr<RideEntity> lastRideEntity_;
    std::optional<std::vector<Json>> moreDrivers_;
    std::shared_ptr<KLMoreSameWayDriversView> moreDriversView_;
};
