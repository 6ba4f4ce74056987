#pragma once
// The picker of one place: the shared map on the upper three quarters with a fixed pin at its
// centre, a search bar and "确定" above, and a list below. Dragging the map lists the places at
// the pin; typing searches places by name (0.2 s after the last key); before either, the list
// offers the starting place, the user's home and work and the places chosen before. "确定"
// hands the chosen place to the delegate and pops the picker.

#include <memory>
#include <optional>
#include <vector>

#include "core/location/KLLocation.h"
#include "core/location/KLLocationSearchOperation.h"
#include "map/KLMapController.h"
#include "map/KLMapObject.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "platform/uikit/text/UISearchBar.h"
#include "ui/screens/KLBaseController.h"

class KLLocateSearchController;
class NSTimer;
class UIButton;
class UIImageView;

class LocateSearchDelegate {
public:
    virtual ~LocateSearchDelegate() = default;
    virtual void searchDidFinished(const std::shared_ptr<KLLocateSearchController>& picker, const KLLocationRef& location) {
        (void)picker, (void)location;
    }
};

// A place row: the check mark while selected, nothing otherwise.
class KLSelectableCell : public UITableViewCell {
public:
    void setSelected(bool selected, bool animated) override;
};

class KLLocateSearchController : public KLBaseController,
                                 public KLMapObjectDelegate,
                                 public UITableViewDataSource,
                                 public UITableViewDelegate,
                                 public UISearchBarDelegate {
public:
    static constexpr double kTypingDelay = 0.2;
    static constexpr CGFloat kRowHeight = 55;

    const KLLocationRef& defaultLocation() const { return defaultLocation_; }
    void setDefaultLocation(KLLocationRef location) { defaultLocation_ = std::move(location); }
    const KLLocationRef& selectedLocation() const { return selectedLocation_; }
    std::shared_ptr<LocateSearchDelegate> searchDelegate() const { return searchDelegate_.lock(); }
    void setSearchDelegate(const std::shared_ptr<LocateSearchDelegate>& delegate) { searchDelegate_ = delegate; }

    // The list's parts, for tests.
    const UITableViewRef& tableView() const { return tableView_; }
    const std::shared_ptr<UISearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<UIButton>& confirmButton() const { return confirmButton_; }
    const UIViewRef& mapContainer() const { return mapContainer_; }
    const UIViewRef& mask() const { return mask_; }
    const std::shared_ptr<UIImageView>& pin() const { return pin_; }
    bool showsResults() const { return result_.has_value(); }

    void confirm();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    // ---- Map ----
    void mapRegionChangedAnimated(const std::shared_ptr<KLMapObject>& map, bool animated) override;
    // ---- List ----
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void scrollViewWillBeginDragging(const UIScrollViewRef& scrollView) override;
    // ---- Search bar ----
    void searchBarTextDidBeginEditing(const UISearchBarRef& searchBar) override;
    void searchBarTextDidEndEditing(const UISearchBarRef& searchBar) override;
    void searchBarTextDidChange(const UISearchBarRef& searchBar, const std::string& text) override;
    void searchBarSearchButtonClicked(const UISearchBarRef& searchBar) override;

private:
    struct Row {
        enum Kind { Place, Home, Work, Clear } kind = Place;
        KLLocationRef location;
        std::string title, subtitle;
    };
    std::vector<Row> rows() const;
    void reloadList();
    // The tip under an empty list, as high as the list (none under rows).
    void showTipWhenEmpty();
    void layoutParts();
    void searchAtMapCentre();
    void searchText();
    void start(KLLocationSearchOperationRef operation);
    void cancelPendingSearch();
    void closeKeyboard();
    void setConfirmEnabled(bool enabled);

    KLLocationRef defaultLocation_, selectedLocation_;
    std::weak_ptr<LocateSearchDelegate> searchDelegate_;
    std::optional<std::vector<KLLocationRef>> result_;
    KLLocationSearchOperationRef search_;
    std::shared_ptr<NSTimer> typingTimer_;
    std::shared_ptr<KLMapController> mapPage_;
    UIViewRef mapContainer_, mask_;
    std::shared_ptr<UIImageView> pin_;
    std::shared_ptr<UISearchBar> searchBar_;
    std::shared_ptr<UIButton> confirmButton_;
    UITableViewRef tableView_;
};
