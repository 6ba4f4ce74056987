/*
 * Registers a builder under the nib name while the program starts, and that builder assembles the
 * panel in code. A request for a host reuses the panel already among its subviews or instantiates
 * a new one, then fills in the lists and makes the panel data source and delegate of its own
 * wheel. The wheel asks the panel for counts and titles, and OK maps the selected rows back to
 * texts from the same lists. Wheel, title label and delegate are held weakly, so the view tree and
 * the host must keep them alive.
 */
#include "ui/KLPickerView.h"

#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"

namespace {

const UIColorRef& pickerViewAccent() {
    static const UIColorRef accent = UIColor::colorWithRed(1, 139.0 / 255, 15.0 / 255, 1);
    return accent;
}

std::shared_ptr<UIButton> pickerViewButton(const std::string& title, const CGRect& frame) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->initFromNib(frame);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(pickerViewAccent(), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    return button;
}

// A white panel as wide as the screen: a 44-point bar with "取消" at the left, the title in
// the middle and "确定" at the right over a hairline, then the 216-point wheel.
[[maybe_unused]] const bool kKLPickerViewNibRegistered = [] {
    // This runs during static initialisation, as the lambda's result initialises a namespace-scope
    // constant. The name must match the one initWithView looks up.
    platform::registerNib("KLPickerView", [](const id&, const ValueDictionary&) {
        auto panel = alloc<KLPickerView>();
        panel->initFromNib(CGRectMake(0, 0, 375, 260));
        panel->setBackgroundColor(UIColor::whiteColor());
        panel->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        auto cancel = pickerViewButton("取消", CGRectMake(0, 0, 60, 44));
        auto ok = pickerViewButton("确定", CGRectMake(315, 0, 60, 44));
        // The bar is laid out for 375 points as 60 + 255 + 60. On a wider screen the flexible left
        // margin keeps this button at the right edge while the title takes up the extra width.
        ok->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        auto title = alloc<UILabel>();
        title->initFromNib(CGRectMake(60, 0, 255, 44));
        title->setFont(UIFont::systemFontOfSize(16));
        title->setTextColor(UIColor::colorWithRed(51.0 / 255, 51.0 / 255, 51.0 / 255, 1));
        title->setTextAlignment(NSTextAlignmentCenter);
        title->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        auto line = alloc<UIView>();
        // Starting at 43.5 with a height of 0.5, the line ends at 44, exactly where the wheel
        // begins.
        line->initFromNib(CGRectMake(0, 43.5, 375, 0.5));
        line->setBackgroundColor(UIColor::colorWithRed(236.0 / 255, 236.0 / 255, 236.0 / 255, 1));
        line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        auto wheel = alloc<UIPickerView>();
        wheel->initFromNib(CGRectMake(0, 44, 375, 216));
        wheel->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        // Adding the views gives them an owner. The panel's own pointers to the wheel and the
        // title are weak and would expire when this builder returns.
        for (const UIViewRef& view : std::vector<UIViewRef>{cancel, title, ok, line, wheel}) panel->addSubview(view);
        cancel->addTarget(panel, SEL("clickCancelBtn", &KLPickerView::clickCancelBtn), UIControlEventTouchUpInside);
        ok->addTarget(panel, SEL("clickOkBtn", &KLPickerView::clickOkBtn), UIControlEventTouchUpInside);
        panel->setPickerView(wheel);
        panel->setTitleLabel(title);
        return std::vector<id>{panel};
    });
    return true;
}();

}  // namespace

std::shared_ptr<KLPickerView> KLPickerView::initWithView(const UIViewRef& view) {
    if (!view) return nullptr;
    for (const auto& subview : view->subviews()) {
        // Both tag and type must match, so an unrelated view that happens to carry the same tag is
        // passed over. Only direct subviews are searched.
        if (subview->tag() != kPickerViewTag) continue;
        if (auto panel = std::dynamic_pointer_cast<KLPickerView>(subview)) return panel;
    }
    auto nib = UINib::nibWithNibName("KLPickerView", nullptr);
    if (!nib) return nullptr;
    const auto objects = nib->instantiateWithOwner(view, {});
    auto panel = objects.empty() ? nullptr : std::dynamic_pointer_cast<KLPickerView>(objects.front());
    // The tag is what lets a later call find this panel, but only after the caller has added it to
    // the host. Two calls before that give two panels.
    if (panel) panel->setTag(kPickerViewTag);
    return panel;
}

std::shared_ptr<KLPickerView> KLPickerView::instancePickerView(std::vector<std::string> pickerArray1,
                                                               std::optional<std::vector<std::string>> pickerArray2,
                                                               const UIViewRef& view, const std::string& title,
                                                               const std::shared_ptr<KLPickerViewDelegate>& delegate) {
    auto panel = initWithView(view);
    if (!panel) return nullptr;
    if (auto label = panel->titleLabel()) label->setText(title);
    panel->setPickerArray1(std::move(pickerArray1));
    panel->setPickerArray2(std::move(pickerArray2));
    panel->setDelegate(delegate);
    // The lists are set before this point because the reload makes the wheel read its counts and
    // titles from them. A reused panel needs the reload to drop its earlier rows.
    if (auto wheel = panel->pickerView()) {
        wheel->setDelegate(panel);
        wheel->setDataSource(panel);
        wheel->reloadAllComponents();
    }
    return panel;
}

std::string KLPickerView::selectedText(const std::vector<std::string>& rows, NSInteger component) const {
    auto wheel = pickerView();
    if (!wheel) return {};
    const NSInteger row = wheel->selectedRowInComponent(component);
    // The negative test comes before the cast, which would turn -1 into a huge index.
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return {};
    return rows[static_cast<std::size_t>(row)];
}

// With "B" selected in the first column and "x" in the second the delegate gets "B:x"; with no
// second list it gets "B:". The separator is sent even when nothing is selected.
void KLPickerView::clickOkBtn() {
    const std::string first = selectedText(pickerArray1_, 0);
    const std::string second = pickerArray2_ ? selectedText(*pickerArray2_, 1) : std::string();
    if (auto d = delegate()) d->pickerViewDidSelectItem(self<KLPickerView>(), first + ":" + second);
}

void KLPickerView::clickCancelBtn() {
    if (auto d = delegate()) d->pickerViewDidDismiss(self<KLPickerView>());
}

// The presence of the second list decides, not its size: an empty list still gives a second, empty
// column.
NSInteger KLPickerView::numberOfComponentsInPickerView(const UIPickerViewRef&) { return pickerArray2_ ? 2 : 1; }

NSInteger KLPickerView::pickerViewNumberOfRowsInComponent(const UIPickerViewRef&, NSInteger component) {
    // Without a second list, any component falls back to the first one, so the missing list is
    // never dereferenced.
    const auto& rows = component == 0 || !pickerArray2_ ? pickerArray1_ : *pickerArray2_;
    return static_cast<NSInteger>(rows.size());
}

std::optional<std::string> KLPickerView::pickerViewTitleForRowForComponent(const UIPickerViewRef&, NSInteger row,
                                                                           NSInteger component) {
    const auto& rows = component == 0 || !pickerArray2_ ? pickerArray1_ : *pickerArray2_;
    // A row out of range gets an empty title rather than no value.
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return std::string();
    return rows[static_cast<std::size_t>(row)];
}

std::optional<CGFloat> KLPickerView::pickerViewRowHeightForComponent(const UIPickerViewRef&, NSInteger) {
    return kRowHeight;
}
