/*
 * Builds a two-wheel picker from the city manager's cities grouped by province. init() must run
 * first, since the other methods use the views it creates. A set spinner_ marks the waiting state:
 * view() and setCity() can then go through loadingCheck(), which swaps the spinner for the wheels
 * once the list exists and applies a kept city. The wheels hold the selection themselves, and the
 * province and city behind a row number are worked out from the manager's list at each call.
 */
#include "map/KLCityPicker.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "core/location/KLCityManagner.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/text/NSString.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "ui/overlays/KLActivityIndicatorView.h"

void KLCityPicker::init() {
    auto window = UIWindow::keyWindow();
    // Without a key window the screen's width stands in.
    const CGFloat width = window ? window->bounds().size.width : UIScreen::mainScreen()->bounds().size.width;
    hostView_ = alloc<UIView>();
    hostView_->initWithFrame(CGRectMake(0, 0, width, kHeight));
    hostView_->setBackgroundColor(UIColor::whiteColor());
    pickerView_ = alloc<UIPickerView>();
    pickerView_->initWithFrame(hostView_->bounds());
    pickerView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto me = self<KLCityPicker>();
    pickerView_->setDataSource(me);
    pickerView_->setDelegate(me);
    hostView_->addSubview(pickerView_);
    // spinner_ stays null when the list is already there, which is what lets setCity() select at
    // once.
    if (!hasList()) {
        pickerView_->setHidden(true);
        spinner_ = alloc<KLActivityIndicatorView>();
        spinner_->initWithIndicatorColorAndSize(UIColor::colorWithRed(1.0, 139 / 255.0, 15 / 255.0, 1), CGSizeMake(60, 60));
        spinner_->setCenter(CGPointMake(width / 2, 100));
        hostView_->addSubview(spinner_);
        spinner_->startAnimation();
    }
}

bool KLCityPicker::hasList() const { return KLCityManagner::sharedManager()->citiesSortedByProvince().has_value(); }

UIViewRef KLCityPicker::view() {
    if (spinner_) loadingCheck();
    return hostView_;
}

void KLCityPicker::loadingCheck() {
    if (!hasList()) {
        // One check waits at a time, however often the view is asked for.
        if (checkScheduled_) return;
        checkScheduled_ = true;
        // A weak reference, so a waiting check does not keep a discarded picker alive.
        std::weak_ptr<KLCityPicker> weak = self<KLCityPicker>();
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(kLoadingCheckSeconds * NSEC_PER_SEC)),
                       dispatch_get_main_queue(), [weak] {
                           auto me = weak.lock();
                           if (!me) return;
                           // Cleared before the next check, which would otherwise return early and
                           // end the polling.
                           me->checkScheduled_ = false;
                           me->loadingCheck();
                       });
        return;
    }
    if (!spinner_) return;
    spinner_->stopAnimation();
    spinner_->removeFromSuperview();
    // spinner_ has to be empty before setCity() below, which stores the city again instead of
    // selecting it while a spinner is set.
    spinner_.reset();
    pickerView_->setHidden(false);
    pickerView_->reloadAllComponents();
    if (pendingCity_) {
        const std::string city = *pendingCity_;
        pendingCity_.reset();
        setCity(city);
    }
}

// The position in this sorted list is the row number on the left wheel, so titles, selection and
// setCity() must all use the same order.
std::vector<std::string> KLCityPicker::provinces() const {
    std::vector<std::string> names;
    auto byProvince = KLCityManagner::sharedManager()->citiesSortedByProvince();
    if (!byProvince) return names;
    for (const auto& [name, cities] : *byProvince) names.push_back(name);
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return NSString::caseInsensitiveCompare(a, b) == NSOrderedAscending;
    });
    return names;
}

std::vector<Json> KLCityPicker::citiesOfSelectedProvince() const {
    const auto names = provinces();
    // With no components there is no row to ask for; -1 fails the range test below and gives no
    // cities.
    const NSInteger row = pickerView_->numberOfComponents() > 0 ? pickerView_->selectedRowInComponent(0) : -1;
    if (row < 0 || static_cast<std::size_t>(row) >= names.size()) return {};
    auto byProvince = KLCityManagner::sharedManager()->citiesSortedByProvince();
    auto it = byProvince->find(names[static_cast<std::size_t>(row)]);
    return it == byProvince->end() ? std::vector<Json>{} : it->second;
}

NSInteger KLCityPicker::numberOfComponentsInPickerView(const UIPickerViewRef&) { return hasList() ? 2 : 0; }

NSInteger KLCityPicker::pickerViewNumberOfRowsInComponent(const UIPickerViewRef&, NSInteger component) {
    if (component == 0) return static_cast<NSInteger>(provinces().size());
    // The right wheel's length follows the row selected on the left.
    return static_cast<NSInteger>(citiesOfSelectedProvince().size());
}

std::optional<std::string> KLCityPicker::pickerViewTitleForRowForComponent(const UIPickerViewRef&, NSInteger row,
                                                                           NSInteger component) {
    if (row < 0) return std::string();
    if (component == 0) {
        const auto names = provinces();
        return static_cast<std::size_t>(row) < names.size() ? names[static_cast<std::size_t>(row)] : std::string();
    }
    const auto cities = citiesOfSelectedProvince();
    return static_cast<std::size_t>(row) < cities.size()
               ? KLCityManagner::recordText(cities[static_cast<std::size_t>(row)], "city_name")
               : std::string();
}

void KLCityPicker::pickerViewDidSelectRowInComponent(const UIPickerViewRef& pickerView, NSInteger, NSInteger component) {
    // The right wheel's rows belong to the province, so a move on the left makes them stale.
    if (component == 0) pickerView->reloadComponent(1);
}

std::optional<std::string> KLCityPicker::city() const {
    if (pickerView_->numberOfComponents() < 2) return std::nullopt;
    const auto names = provinces();
    const NSInteger p = pickerView_->selectedRowInComponent(0);
    const auto cities = citiesOfSelectedProvince();
    const NSInteger c = pickerView_->selectedRowInComponent(1);
    if (p < 0 || static_cast<std::size_t>(p) >= names.size() || c < 0 || static_cast<std::size_t>(c) >= cities.size())
        return std::nullopt;
    return names[static_cast<std::size_t>(p)] + "|" +
           KLCityManagner::recordText(cities[static_cast<std::size_t>(c)], "city_name");
}

void KLCityPicker::setCity(const std::optional<std::string>& city) {
    // The list may have come since the view was last asked for.
    if (spinner_ && hasList()) loadingCheck();
    if (!city || spinner_) {
        // Kept for the loading check (a nil text clears what was kept).
        pendingCity_ = city;
        return;
    }
    const auto bar = city->find('|');
    // "A|B" splits at 1 into province "A" and city "B"; "A" alone has no bar and serves as both
    // names.
    const std::string province = city->substr(0, bar);
    const std::string cityName = bar == std::string::npos ? province : city->substr(bar + 1);
    const auto names = provinces();
    if (auto it = std::find(names.begin(), names.end(), province); it != names.end()) {
        // The left wheel must move before the cities are fetched, because they are read from its
        // selected row. An unknown province leaves it in place, and the city is then looked for
        // under the province already selected.
        pickerView_->selectRow(static_cast<NSInteger>(it - names.begin()), 0, false);
        pickerView_->reloadComponent(1);
    }
    const auto cities = citiesOfSelectedProvince();
    for (std::size_t i = 0; i < cities.size(); ++i) {
        if (KLCityManagner::recordText(cities[i], "city_name") == cityName) {
            // The first match wins; without one the right wheel stays as it is.
            pickerView_->selectRow(static_cast<NSInteger>(i), 1, false);
            break;
        }
    }
}
