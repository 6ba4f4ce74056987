/*
 * Shows car brands in lettered sections and, once a brand is tapped, a side panel with that
 * brand's models; a tapped model goes to the delegate and the screen pops. Both lists are read
 * from the file cache first and requested from the server only when no usable entry is found. The
 * main controller fills the brand data source, and its selection handler passes the brand name to
 * the panel controller, which filters the full model list into its own data source. Section
 * numbers are positions in the sorted letters on the brand side and positions in the filtered
 * models on the panel side, so data and table must be refreshed together.
 */
#include "certification/KLCarBrandListController.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "core/api/KLPhpClient.h"
#include "core/api/ServerReply.h"
#include "core/store/KLLocalCache.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "ui/KLPalette.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLCarBrandListController) {}
KELO_CLASS(KLCarTypeListController) {}
KELO_CLASS(KLCarBrandDataSource) {}
KELO_CLASS(KLCarTypeDataSource) {}

namespace {

// Used by both tables. The system selection look is switched off because pressed rows are coloured
// by the controller's highlight and unhighlight handlers.
void carListStyleCell(const UITableViewCellRef& cell, const std::string& text) {
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    cell->textLabel()->setFont(UIFont::systemFontOfSize(15));
    cell->textLabel()->setTextColor(KLPalette::textSecondary());
    cell->textLabel()->setText(text);
}

// A cached JSON value (read back with mutable containers), or nil.
Value carListCached(const char* key) {
    // A missing entry and one that does not parse both come back as nil. Callers then test for the
    // container they expect, so an entry of the wrong kind also counts as a miss and leads to a
    // request.
    auto data = KLLocalCache::defaultCache()->cacheForKey(key);
    if (!data) return Value();
    auto json = platform::parseJson(*data);
    return json ? Value::fromJson(*json) : Value();
}

void carListStore(const Value& value, const char* key) {
    KLLocalCache::defaultCache()->cache(NSData::fromString(platform::jsonPrettyString(value.toJson())), key,
                                        kCarListCacheSeconds);
}

// True only for a reply that arrived and carries code 0; a refusal such as code 215 fails.
// Comparing with a filled optional makes an empty code unequal to 0.
bool carListSucceeded(const std::optional<Json>& reply) {
    return reply && ServerReply::code(*reply) == std::optional<std::int32_t>(0);
}

}  // namespace

// ---- KLCarBrandDataSource ---------------------------------------------------------------------

std::shared_ptr<KLCarBrandDataSource> KLCarBrandDataSource::dataSource() { return alloc<KLCarBrandDataSource>(); }

// This order defines the section numbers, so each lookup by section must go through it and not
// through the dictionary's own order. Ignoring case puts "a" before "B", where a plain byte
// comparison would give "B", "H", "a". Letters differing only in case stay separate sections, and
// the stable sort leaves them in the order the dictionary gave them.
std::vector<std::string> KLCarBrandDataSource::allBrandKeys() const {
    std::vector<std::string> keys = carBrandDic_.keys();
    std::stable_sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
        return NSString::caseInsensitiveCompare(a, b) == NSOrderedAscending;
    });
    return keys;
}

// Turns a section into its letter, then takes the row within that letter's brands. A section out
// of range, or an entry that is not a dictionary, gives an empty dictionary.
ValueDictionary KLCarBrandDataSource::carBrandAtIndexPath(const NSIndexPath& indexPath) const {
    const auto keys = allBrandKeys();
    if (indexPath.section() < 0 || static_cast<std::size_t>(indexPath.section()) >= keys.size()) return {};
    // A negative row is raised to 0 first, since the cast to an unsigned type would turn it into a
    // huge index.
    const Value& brand = carBrandDic_[keys[static_cast<std::size_t>(indexPath.section())]].at(
        static_cast<std::size_t>(std::max<NSInteger>(indexPath.row(), 0)));
    return brand.dictionary() ? *brand.dictionary() : ValueDictionary{};
}

// A brand without a string name keeps its row and shows blank text.
std::string KLCarBrandDataSource::carBrandNameAtIndexPath(const NSIndexPath& indexPath) const {
    return carBrandAtIndexPath(indexPath)["name"].stringValue().value_or("");
}

std::optional<NSInteger> KLCarBrandDataSource::numberOfSectionsInTableView(const UITableViewRef&) {
    return static_cast<NSInteger>(carBrandDic_.size());
}

NSInteger KLCarBrandDataSource::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger section) {
    const auto keys = allBrandKeys();
    if (section < 0 || static_cast<std::size_t>(section) >= keys.size()) return 0;
    const Value& brands = carBrandDic_[keys[static_cast<std::size_t>(section)]];
    return brands.array() ? static_cast<NSInteger>(brands.array()->size()) : 0;
}

// The identifier has to be registered with the table before the first dequeue; the controller's
// viewDidLoad does that ahead of attaching this source.
UITableViewCellRef KLCarBrandDataSource::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                        const NSIndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(kCellIdentifier, indexPath);
    carListStyleCell(cell, carBrandNameAtIndexPath(indexPath));
    return cell;
}

std::optional<std::string> KLCarBrandDataSource::tableViewTitleForHeaderInSection(const UITableViewRef&, NSInteger section) {
    const auto keys = allBrandKeys();
    if (section < 0 || static_cast<std::size_t>(section) >= keys.size()) return std::nullopt;
    return keys[static_cast<std::size_t>(section)];
}

// One title per section in the same order, so the position of a title in the index is also its
// section number.
std::optional<std::vector<std::string>> KLCarBrandDataSource::sectionIndexTitlesForTableView(const UITableViewRef&) {
    return allBrandKeys();
}

// ---- KLCarTypeDataSource ----------------------------------------------------------------------

std::shared_ptr<KLCarTypeDataSource> KLCarTypeDataSource::dataSource() { return alloc<KLCarTypeDataSource>(); }

// The section alone picks the model. With the filtered list holding ids 202 and 201, section 1
// gives 201; a section out of range gives an empty dictionary.
ValueDictionary KLCarTypeDataSource::modelAtSection(NSInteger section) const {
    if (section < 0 || static_cast<std::size_t>(section) >= carTypes_.size()) return {};
    const ValueDictionary* model = carTypes_[static_cast<std::size_t>(section)].dictionary();
    return model ? *model : ValueDictionary{};
}

std::string KLCarTypeDataSource::modelNameAtIndexPath(const NSIndexPath& indexPath) const {
    return modelAtSection(indexPath.section())["model"].stringValue().value_or("");
}

std::optional<NSInteger> KLCarTypeDataSource::numberOfSectionsInTableView(const UITableViewRef&) {
    return static_cast<NSInteger>(carTypes_.size());
}

// Each model is a section of its own with a single row, which is why the lookups here ignore the
// row.
NSInteger KLCarTypeDataSource::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) { return 1; }

UITableViewCellRef KLCarTypeDataSource::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                       const NSIndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(kCellIdentifier, indexPath);
    carListStyleCell(cell, modelNameAtIndexPath(indexPath));
    return cell;
}

// ---- KLCarTypeListController ------------------------------------------------------------------

void KLCarTypeListController::viewDidLoad() {
    KLSidePanableSubPicker::viewDidLoad();
    tableView()->registerClassForCellReuseIdentifier<UITableViewCell>(KLCarTypeDataSource::kCellIdentifier);
    // The picker and the table must share this one object: typeDataSource() reaches it through the
    // picker to replace the models, and the table draws from it.
    auto source = KLCarTypeDataSource::dataSource();
    setDataSource(source);
    tableView()->setDataSource(source);
}

// Null when the picker holds no source of this class, so callers check before use.
std::shared_ptr<KLCarTypeDataSource> KLCarTypeListController::typeDataSource() const {
    return std::dynamic_pointer_cast<KLCarTypeDataSource>(dataSource());
}

// Requires allCarTypes_ to be filled, as it is dereferenced unchecked; each caller sets it or
// tests it first. The full list stays untouched, so another brand can be shown later without a
// request.
void KLCarTypeListController::showModelsOf(const std::string& brandName) {
    ValueArray models;
    for (const Value& model : *allCarTypes_) {
        const ValueDictionary* entry = model.dictionary();
        if (!entry || !entry->contains("model")) continue;
        // An entry without a string brand name yields an empty optional, which equals no brand.
        if ((*entry)["brand_name"].stringValue() == brandName) models.push_back(model);
    }
    // Set even when nothing matched, so a brand without models clears the previous brand's rows.
    if (auto source = typeDataSource()) source->setCarTypes(std::move(models));
    if (tableView()) tableView()->reloadData();
}

// Tries the list in memory, then the cache, then the server. The optional separates "not loaded
// yet" from "loaded but empty": an empty array counts as an answer and stops further requests.
void KLCarTypeListController::reloadTableViewByBrandName(const std::string& brandName) {
    if (allCarTypes_) return showModelsOf(brandName);
    const Value cached = carListCached(kCarModelCacheKey);
    if (cached.array()) {
        allCarTypes_ = *cached.array();
        return showModelsOf(brandName);
    }
    std::weak_ptr<KLCarTypeListController> weak = weakSelf<KLCarTypeListController>();
    // The name is captured by value because the caller's string may be gone when the reply
    // arrives. The weak pointer lets the panel be destroyed while a request is pending.
    KLPhpClient::request("/Common/getCarTypeModel", {}, [weak, brandName](const NSErrorPtr&, const std::optional<Json>& reply) {
        auto self = weak.lock();
        if (!self || !carListSucceeded(reply)) return;
        const Value answer = Value::fromJson(*reply);
        // Leaving allCarTypes_ unset here means the next brand tapped asks the server again.
        if (!answer["list"].array()) return;
        self->allCarTypes_ = *answer["list"].array();
        self->showModelsOf(brandName);
        carListStore(answer["list"], kCarModelCacheKey);
    });
}

// ---- KLCarBrandListController -----------------------------------------------------------------

ValueDictionary KLCarBrandListController::groupBrands(const Value& list) {
    // Keys keep the letter exactly as received. Brands arriving as B, a, B become "B" with two
    // entries in arrival order and "a" with one.
    ValueDictionary grouped;
    if (!list.array()) return grouped;
    for (const Value& brand : *list.array()) {
        auto letter = brand["letter"].stringValue();
        if (!brand.dictionary() || !letter || letter->empty()) continue;
        Value* group = grouped.find(*letter);
        // The first brand of a letter creates an empty array, then looks it up again to get a
        // pointer into the dictionary; the push below changes that stored array in place.
        if (!group) {
            grouped.set(*letter, Value(ValueArray{}));
            group = grouped.find(*letter);
        }
        group->array()->push_back(brand);
    }
    return grouped;
}

void KLCarBrandListController::viewDidLoad() {
    KLSidePanableMainPicker::viewDidLoad();
    setTitle("品牌型号");
    auto me = self<KLCarBrandListController>();
    setEdgesForExtendedLayout(UIRectEdgeNone);
    ZBNavigationController::setNavigationBarLeftItem(ZBNavigationController::LeftItemBack, me,
                                                     SEL("back", &KLCarBrandListController::back));
    tableView()->registerClassForCellReuseIdentifier<KLSidePanablePickerCell>(KLCarBrandDataSource::kCellIdentifier);
    // Must exist before loadBrands(), which dereferences it at once on a cache hit.
    dataSource_ = KLCarBrandDataSource::dataSource();
    tableView()->setDataSource(dataSource_);
    tableView()->setDelegate(me);
    tableView()->setSectionIndexColor(KLPalette::textSecondary());
    loadBrands();
    auto panel = alloc<KLCarTypeListController>();
    panel->init();
    setSubPicker(panel);
}

// Null until viewDidLoad has set the panel, or if the sub picker is of another class.
std::shared_ptr<KLCarTypeListController> KLCarBrandListController::typePicker() const {
    return std::dynamic_pointer_cast<KLCarTypeListController>(subPicker());
}

// The cache holds the grouped dictionary, not the server's array, so a hit goes straight to the
// data source without regrouping.
void KLCarBrandListController::loadBrands() {
    const Value cached = carListCached(kCarBrandCacheKey);
    if (cached.dictionary()) {
        dataSource_->setCarBrandDic(*cached.dictionary());
        tableView()->reloadData();
        return;
    }
    std::weak_ptr<KLCarBrandListController> weak = weakSelf<KLCarBrandListController>();
    KLPhpClient::request("/Common/carTypeList", {}, [weak](const NSErrorPtr&, const std::optional<Json>& reply) {
        auto self = weak.lock();
        if (!self || !carListSucceeded(reply)) return;
        ValueDictionary grouped = groupBrands(Value::fromJson(*reply)["list"]);
        // Passed as a copy, because the grouped brands are still needed below for the empty check
        // and the cache.
        self->dataSource_->setCarBrandDic(grouped);
        self->tableView()->reloadData();
        // An empty list is no list to keep for a week.
        if (!grouped.empty()) carListStore(Value(grouped), kCarBrandCacheKey);
    });
}

void KLCarBrandListController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void KLCarBrandListController::reloadSubPickerByBrandName(const std::string& brandName) {
    if (auto panel = typePicker()) panel->reloadTableViewByBrandName(brandName);
}

// Serves both tables: the controller's own table opens the panel, and any other is taken to be the
// panel's.
void KLCarBrandListController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    if (tableView == this->tableView()) {
        const std::string name = dataSource_->carBrandNameAtIndexPath(indexPath);
        showSubPickerAnimated(true);
        reloadSubPickerByBrandName(name);
        return;
    }
    auto panel = typePicker();
    auto source = panel ? panel->typeDataSource() : nullptr;
    if (!source) return;
    const ValueDictionary model = source->modelAtSection(indexPath.section());
    // The delegate is held weakly; if it is gone, the choice is dropped but the screen still
    // closes.
    if (auto d = delegate()) d->cartypeSelected(model);
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void KLCarBrandListController::tableViewDidHighlightRowAtIndexPath(const UITableViewRef& tableView,
                                                                   const NSIndexPath& indexPath) {
    // Works on the table passed in, so it fits either list. A row that is not visible has no cell
    // and is skipped.
    if (auto cell = tableView->cellForRowAtIndexPath(indexPath)) cell->setBackgroundColor(KLPalette::rgb(231, 231, 231));
}

void KLCarBrandListController::tableViewDidUnhighlightRowAtIndexPath(const UITableViewRef& tableView,
                                                                     const NSIndexPath& indexPath) {
    // Undoes the grey set on highlight; without it the row would stay grey after the finger lifts.
    if (auto cell = tableView->cellForRowAtIndexPath(indexPath)) cell->setBackgroundColor(UIColor::whiteColor());
}
