#pragma once
// The side panel of the city pickers (the cities of one row of the main list, one section per
// city), the delegate that receives a chosen city, and the pieces both city pickers share.

#include <memory>
#include <string>

#include "map/KLCityProvinceDataSource.h"
#include "platform/foundation/values/Json.h"
#include "ui/KLSidePanableSubPicker.h"

class UIViewController;

class KLAddressSeleteDelegate {
public:
    virtual ~KLAddressSeleteDelegate() = default;
    // The picker and the chosen city record (at least "city_name" and "id"); the picker does
    // not close itself.
    virtual void cityDidSelectCity(const std::shared_ptr<UIViewController>& picker, const Json& city) {
        (void)picker, (void)city;
    }
};

class KLCitiesListViewController : public KLSidePanableSubPicker {
public:
    void viewDidLoad() override;
    // The panel's data source (made when the view loads).
    std::shared_ptr<KLCityDataSource> cityDataSource() const;
    // Fills the panel with the cities and reloads it.
    void showCities(std::vector<Json> cities);
};

namespace KLCityPickerParts {
inline constexpr CGFloat kLetterHeaderHeight = 30;
// The header of a letter section: the letter after four spaces, grey 51 on grey 245, 16 points.
UIViewRef letterHeader(CGFloat width, const std::string& letter);
// A touched row turns grey 231, and white again when let go.
void highlightRow(const UITableViewRef& tableView, const NSIndexPath& indexPath, bool highlighted);
// A chosen city goes into the city history ("city_name" and "id" only).
void rememberCity(const Json& city);
// The section index colour of the main lists.
UIColorRef indexColour();
}  // namespace KLCityPickerParts
