/*
 * Feeds a two-column picker view from two fixed lists, provinces in column 0 and letters in column
 * 1, and reads the chosen pair back as a plate prefix. The object is both data source and delegate
 * of the view it creates in init, so init has to come before view or carNo is used. carNo goes
 * through the same title lookup that serves the picker view, so its text matches the rows shown.
 */
#include "certification/KLCarNoPicker.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/view/UIWindow.h"

KELO_CLASS(KLCarNoPicker) {}

const std::vector<const char*>& KLCarNoPicker::provinces() {
    // The order here is the row order: 京 in row 0 beside A in row 0 gives "京A", the prefix the
    // editor's button starts with.
    static const std::vector<const char*> list = {"京", "沪", "粤", "冀", "津", "渝", "豫", "云", "辽", "黑", "湘",
                                                  "皖", "鲁", "新", "苏", "浙", "赣", "鄂", "桂", "甘", "晋", "蒙",
                                                  "陕", "吉", "闽", "贵", "青", "藏", "川", "宁", "琼"};
    return list;
}

const std::vector<const char*>& KLCarNoPicker::letters() {
    static const std::vector<const char*> list = {"A", "B", "C", "D", "E", "F", "G", "H", "J", "K", "L", "M",
                                                  "N", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
    return list;
}

void KLCarNoPicker::init() {
    auto window = UIApplication::sharedApplication()->keyWindow();
    pickerView_ = alloc<UIPickerView>();
    pickerView_->initWithFrame(CGRectMake(0, 0, window ? window->bounds().size.width : 0, 200));
    pickerView_->setBackgroundColor(UIColor::whiteColor());
    pickerView_->setDataSource(self<KLCarNoPicker>());
    pickerView_->setDelegate(self<KLCarNoPicker>());
}

std::string KLCarNoPicker::carNo() {
    std::string out;
    for (NSInteger component = 0; component < 2; ++component) {
        const NSInteger row = pickerView_->selectedRowInComponent(component);
        // The province column is read first, so rows 2 and 1 give "粤B". A column without a valid
        // selection adds nothing.
        if (auto title = pickerViewTitleForRowForComponent(pickerView_, row, component)) out += *title;
    }
    return out;
}

NSInteger KLCarNoPicker::numberOfComponentsInPickerView(const UIPickerViewRef&) { return 2; }

NSInteger KLCarNoPicker::pickerViewNumberOfRowsInComponent(const UIPickerViewRef&, NSInteger component) {
    return static_cast<NSInteger>(component == 0 ? provinces().size() : letters().size());
}

std::optional<std::string> KLCarNoPicker::pickerViewTitleForRowForComponent(const UIPickerViewRef&, NSInteger row,
                                                                           NSInteger component) {
    const auto& list = component == 0 ? provinces() : letters();
    if (row < 0 || static_cast<std::size_t>(row) >= list.size()) return std::nullopt;
    return std::string(list[static_cast<std::size_t>(row)]);
}
