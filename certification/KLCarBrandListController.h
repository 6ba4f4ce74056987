#pragma once
// The car brand and model picker "品牌型号": brands grouped under their initial letter with a
// letter index; a brand slides in the panel of its models; a model is handed to the delegate
// unchanged (as received or cached) and the picker closes.
//
// Both lists come from the server once and are kept in the shared file cache for 7 days:
// "_car_band_list" the brands grouped by letter, "_car_modal_list" the model list as received.
// Failed or refused requests are silent and cache nothing; so is a brand list that comes back
// empty or without "list" (the next opening asks again). A brand without a letter is left out;
// a model reply without "list" changes nothing. Nothing asks again by itself. Every model reply
// shows the models of the brand it was asked for.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/values/Value.h"
#include "platform/uikit/table/UITableView.h"
#include "ui/KLSidePanableSubPicker.h"
#include "ui/controls/KLSidePanableMainPicker.h"

class KLCarBrandListController;

inline constexpr const char* kCarBrandCacheKey = "_car_band_list";
inline constexpr const char* kCarModelCacheKey = "_car_modal_list";
inline constexpr double kCarListCacheSeconds = 604800;

class KLCarBrandListControllerDelegate {
public:
    virtual ~KLCarBrandListControllerDelegate() = default;
    virtual void cartypeSelected(const ValueDictionary& model) { (void)model; }
};

// The brand table: letter -> brands in server order.
class KLCarBrandDataSource : public NSObject, public UITableViewDataSource {
public:
    static constexpr const char* kCellIdentifier = "car_brand_cell";
    static std::shared_ptr<KLCarBrandDataSource> dataSource();

    const ValueDictionary& carBrandDic() const { return carBrandDic_; }
    void setCarBrandDic(ValueDictionary brands) { carBrandDic_ = std::move(brands); }
    // The letters, sorted without regard to case.
    std::vector<std::string> allBrandKeys() const;
    ValueDictionary carBrandAtIndexPath(const NSIndexPath& indexPath) const;
    std::string carBrandNameAtIndexPath(const NSIndexPath& indexPath) const;

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<std::vector<std::string>> sectionIndexTitlesForTableView(const UITableViewRef& tableView) override;

private:
    ValueDictionary carBrandDic_;
};

// The model panel's table: one section per model of the chosen brand.
class KLCarTypeDataSource : public NSObject, public UITableViewDataSource {
public:
    static constexpr const char* kCellIdentifier = "car_type_cell";
    static std::shared_ptr<KLCarTypeDataSource> dataSource();

    const ValueArray& carTypes() const { return carTypes_; }
    void setCarTypes(ValueArray models) { carTypes_ = std::move(models); }
    std::string modelNameAtIndexPath(const NSIndexPath& indexPath) const;
    ValueDictionary modelAtSection(NSInteger section) const;

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

private:
    ValueArray carTypes_;
};

class KLCarTypeListController : public KLSidePanableSubPicker {
public:
    void viewDidLoad() override;

    const std::optional<ValueArray>& allCarTypes() const { return allCarTypes_; }
    std::shared_ptr<KLCarTypeDataSource> typeDataSource() const;
    // The models of the brand, from the list held, the cache or the server.
    void reloadTableViewByBrandName(const std::string& brandName);

private:
    void showModelsOf(const std::string& brandName);

    std::optional<ValueArray> allCarTypes_;
};

class KLCarBrandListController : public KLSidePanableMainPicker {
public:
    void viewDidLoad() override;

    std::shared_ptr<KLCarBrandListControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLCarBrandListControllerDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<KLCarBrandDataSource>& dataSource() const { return dataSource_; }
    std::shared_ptr<KLCarTypeListController> typePicker() const;

    void reloadSubPickerByBrandName(const std::string& brandName);
    void back();

    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void tableViewDidHighlightRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void tableViewDidUnhighlightRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

    // The brand list grouped by letter, brands without one left out.
    static ValueDictionary groupBrands(const Value& list);

private:
    void loadBrands();

    std::weak_ptr<KLCarBrandListControllerDelegate> delegate_;
    std::shared_ptr<KLCarBrandDataSource> dataSource_;
};
