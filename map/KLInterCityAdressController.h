#pragma once
// The intercity city picker: the main list offers "历史搜索" (the cities chosen before),
// "热门城市" and the provinces under their initial letters; a tap slides in the side panel with
// that row's cities, and a tap on a city there chooses it. The search bar filters every city by
// its Chinese name or its pinyin (typed in Chinese or Latin letters, initials enough), off the
// main thread, 0.2 s after the last key. A chosen city goes into the city history and to the
// delegate, which closes the picker. It opens with the hot cities in the panel.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "map/KLCitiesListViewController.h"
#include "map/KLCityProvinceDataSource.h"
#include "platform/uikit/text/UISearchBar.h"
#include "ui/controls/KLSidePanableMainPicker.h"

class NSTimer;

class KLInterCityAdressController : public KLSidePanableMainPicker, public UISearchBarDelegate {
public:
    using Cities = std::vector<Json>;
    static constexpr double kTypingDelay = 0.2;
    static constexpr std::size_t kHistoryCities = 6;

    std::shared_ptr<KLAddressSeleteDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLAddressSeleteDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<UISearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<KLCityProvinceWithHistoryAndHotDataSource>& dataSource() const { return dataSource_; }
    // The cities the search filters (empty until the first search, or while there is no list).
    const std::shared_ptr<const Cities>& allCities() const { return allCities_; }
    bool searchBarResignFirstResponderFromScroll() const { return fromScroll_; }

    // Name matches first (the latest found first), then pinyin matches in list order.
    Cities filterWithSearchContent(const std::string& text);
    // The filter itself, on a list that nothing changes while it runs.
    static Cities filterCities(const Cities& cities, const std::string& text);

    void viewDidLoad() override;
    void goBack() override;
    ~KLInterCityAdressController() override;

    // ---- Lists ----
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    void tableViewDidHighlightRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void tableViewDidUnhighlightRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void scrollViewWillBeginDragging(const UIScrollViewRef& scrollView) override;
    // ---- Search bar ----
    void searchBarTextDidBeginEditing(const UISearchBarRef& searchBar) override;
    void searchBarTextDidEndEditing(const UISearchBarRef& searchBar) override;
    void searchBarTextDidChange(const UISearchBarRef& searchBar, const std::string& text) override;
    void searchBarSearchButtonClicked(const UISearchBarRef& searchBar) override;
    void searchBarCancelButtonClicked(const UISearchBarRef& searchBar) override;

private:
    bool isPanel(const UITableViewRef& tableView) const;
    void reloadList();
    void search();
    void cancelPendingSearch();
    void choose(const Json& city);
    void showRowCities(const NSIndexPath& indexPath);
    std::shared_ptr<const Cities> citiesToSearch();

    std::weak_ptr<KLAddressSeleteDelegate> delegate_;
    std::shared_ptr<UISearchBar> searchBar_;
    std::shared_ptr<KLCityProvinceWithHistoryAndHotDataSource> dataSource_;
    std::shared_ptr<const Cities> allCities_;
    bool fromScroll_ = false;
    std::shared_ptr<NSTimer> typingTimer_;
    unsigned searchGeneration_ = 0;
    std::shared_ptr<NSObject> listObserver_;
};
