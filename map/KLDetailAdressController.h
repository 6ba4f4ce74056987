#pragma once
// The address search in a city (the initial screen of the storyboard "KLInterCityAdress"): the
// city as a button at the left of the bar (the current city at first; it opens the intercity
// city picker), a search bar beside it that searches places in that city as the user types
// (0.2 s after the last change), and "取消". Before a search the list shows the places chosen
// here before, or, when the opener asks, the places around the user. An opener may add an
// extra first row of its own text that stands for no place. A search that found nothing leaves
// the tip "没有找到相关地点 换个关键词试试" under an empty list (not an empty history before any
// search). The page never closes itself.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/location/KLLocation.h"
#include "core/location/KLLocationSearchOperation.h"
#include "map/KLCitiesListViewController.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/text/UISearchBar.h"
#include "ui/KLTableViewCell.h"
#include "ui/screens/KLBaseController.h"

class KLBarButtonItem;
class KLBarSearchHolder;
class KLDetailAdressController;
class NSTimer;
class UIButton;
class UILabel;

inline constexpr const char* kInterCityAdressStoryboard = "KLInterCityAdress";

class KLDetailAdressControllerDelegate {
public:
    virtual ~KLDetailAdressControllerDelegate() = default;
    // The chosen place, or nullptr for the extra row.
    virtual void detailAddressDidSelectInAddress(const std::shared_ptr<KLDetailAdressController>& page,
                                                 const KLLocationRef& address) {
        (void)page, (void)address;
    }
};

class KLNormalAdressCell : public KLTableViewCell {
public:
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    void cofigWithLocation(const KLLocationRef& location);
    const std::shared_ptr<UILabel>& shortAdressLabel() const { return shortAdressLabel_; }
    const std::shared_ptr<UILabel>& longAdressLabel() const { return longAdressLabel_; }

private:
    std::shared_ptr<UILabel> shortAdressLabel_, longAdressLabel_;
};

class KLSpecialAdressCell : public KLTableViewCell {
public:
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    void cofigWithLocation(const KLLocationRef& location);
    const std::shared_ptr<UILabel>& shortAdressLabel() const { return shortAdressLabel_; }

private:
    std::shared_ptr<UILabel> shortAdressLabel_;
};

class KLDeleteHistoryCell : public KLTableViewCell {
public:
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    const std::shared_ptr<UIButton>& clearBtn() const { return clearBtn_; }

private:
    std::shared_ptr<UIButton> clearBtn_;
};

class KLDetailAdressController : public KLBaseController,
                                 public KLAddressSeleteDelegate,
                                 public UITableViewDataSource,
                                 public UITableViewDelegate,
                                 public UISearchBarDelegate {
public:
    static constexpr double kTypingDelay = 0.2;
    static constexpr CGFloat kCityButtonMaxWidth = 80;

    std::shared_ptr<KLDetailAdressControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLDetailAdressControllerDelegate>& delegate) { delegate_ = delegate; }
    const std::string& specialChooseText() const { return specialChooseText_; }
    void setSpecialChooseText(std::string text) { specialChooseText_ = std::move(text); }
    bool showNearby() const { return showNearby_; }
    void setShowNearby(bool show) { showNearby_ = show; }
    UITableViewRef tableview() const { return tableview_.lock(); }
    void setTableview(const UITableViewRef& table) { tableview_ = table; }

    // For tests and the bar.
    const std::string& cityName() const { return cityName_; }
    const std::shared_ptr<UISearchBar>& searchBar() const { return searchBar_; }
    std::shared_ptr<KLBarButtonItem> cityItem();
    const std::optional<std::vector<KLLocationRef>>& result() const { return result_; }
    // The button's width for a city name: its width at 15 points plus 20, 80 past 60.
    static CGFloat cityButtonWidth(const std::string& cityName);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    ~KLDetailAdressController() override;

    // ---- City picker ----
    void cityDidSelectCity(const std::shared_ptr<UIViewController>& picker, const Json& city) override;
    // ---- List ----
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void scrollViewWillBeginDragging(const UIScrollViewRef& scrollView) override;
    // ---- Search bar ----
    void searchBarTextDidChange(const UISearchBarRef& searchBar, const std::string& text) override;
    void searchBarSearchButtonClicked(const UISearchBarRef& searchBar) override;

private:
    struct Row {
        enum Kind { Special, Place, Delete } kind = Place;
        KLLocationRef location;
    };
    std::vector<Row> rows() const;
    void reloadList();
    void buildCityItem();
    void openCityPicker();
    void search();
    void searchNearby();
    void cancelPendingSearch();
    void clearHistory();

    std::weak_ptr<KLDetailAdressControllerDelegate> delegate_;
    std::string specialChooseText_;
    bool showNearby_ = false;
    bool nearby_ = false;  // showNearby with a current location to look around
    bool appeared_ = false;
    std::weak_ptr<UITableView> tableview_;
    std::string cityName_;
    std::shared_ptr<UISearchBar> searchBar_;
    std::shared_ptr<KLBarSearchHolder> searchHolder_;
    std::optional<std::vector<KLLocationRef>> result_;
    std::optional<std::vector<KLLocationRef>> nearbyPlaces_;
    KLLocationSearchOperationRef search_;
    std::shared_ptr<NSTimer> typingTimer_;
};
