/*
 * Runs a one-column wheel whose rows, titles and stored texts all come from one fixed list, the
 * row number being the index into it. The selection lives in the picker view alone, so init() has
 * to run first: before it, setAge() does nothing and age() answers the first group.
 */
#include "profile/editor/KLAgePicker.h"

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"

KELO_CLASS(KLAgePicker) {}

const std::vector<std::string>& KLAgePicker::ageGroups() {
    static const std::vector<std::string> groups{"老人家", "50后", "60后", "70后", "80后", "90后", "00后"};
    return groups;
}

void KLAgePicker::init() {
    auto window = UIApplication::sharedApplication()->keyWindow();
    const CGFloat width = window ? window->bounds().size.width : UIScreen::mainScreen()->bounds().size.width;
    picker_ = alloc<UIPickerView>();
    picker_->initWithFrame(CGRectMake(0, 0, width, 200));
    picker_->setBackgroundColor(UIColor::whiteColor());
    // shared_from_this() needs an object already held by a shared_ptr, so this work cannot move
    // into a constructor.
    auto me = std::static_pointer_cast<KLAgePicker>(shared_from_this());
    picker_->setDataSource(me);
    picker_->setDelegate(me);
}

std::string KLAgePicker::age() const {
    if (!picker_) return ageGroups().front();
    const NSInteger row = picker_->selectedRowInComponent(0);
    const auto& groups = ageGroups();
    // A row outside the list, such as a negative one, falls back to "老人家".
    return row >= 0 && row < static_cast<NSInteger>(groups.size()) ? groups[static_cast<std::size_t>(row)] : groups.front();
}

void KLAgePicker::setAge(const std::string& age) {
    const auto& groups = ageGroups();
    const auto it = std::find(groups.begin(), groups.end(), age);
    if (it == groups.end() || !picker_) return;
    // The distance from the start is the row: "80后" selects row 4.
    picker_->selectRow(it - groups.begin(), 0, false);
}

NSInteger KLAgePicker::numberOfComponentsInPickerView(const UIPickerViewRef&) { return 1; }

NSInteger KLAgePicker::pickerViewNumberOfRowsInComponent(const UIPickerViewRef&, NSInteger) {
    return static_cast<NSInteger>(ageGroups().size());
}

std::optional<std::string> KLAgePicker::pickerViewTitleForRowForComponent(const UIPickerViewRef&, NSInteger row, NSInteger) {
    const auto& groups = ageGroups();
    if (row < 0 || row >= static_cast<NSInteger>(groups.size())) return std::string();
    return groups[static_cast<std::size_t>(row)];
}
