/*
 * Runs a panel with one wheel, or with two where the first picks a key and the second lists that
 * key's strings. The panel is its picker's data source and delegate, so comAry_ and secendCompAry_
 * are what the wheels show. The factory methods load the nib, fill the rows and then install the
 * wheel; the two-wheel form also keeps the dictionary, from which a turn of the first wheel
 * refills the second. Saving joins the selected rows into one string for the delegate, while
 * cancelling only tells the delegate.
 */
#include "ui/controls/KLSelfInfoPickerView.h"

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLSelfInfoPickerView) {}

namespace {

constexpr CGFloat kSelfInfoRowHeight = 36;

std::shared_ptr<UIButton> selfInfoPickerButton(const std::string& title, const CGRect& frame, const UIColorRef& colour) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->initFromNib(frame);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(colour, UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    return button;
}

// Gives the position of the first match, so a repeated value selects its earliest row, or -1 when
// the value is absent.
long selfInfoIndexOf(const KLSelfInfoPickerView::Rows& rows, const std::string& value) {
    auto it = std::find(rows.begin(), rows.end(), value);
    return it == rows.end() ? -1 : static_cast<long>(it - rows.begin());
}

// A white panel: a 44-point bar with "取消" at the left, the title in the middle and "保存" at
// the right over a hairline, then the area that holds the wheel.
[[maybe_unused]] const bool kKLSelfInfoPickerNibRegistered = [] {
    // Runs as the initialiser of a namespace constant, so the nib is known by name before
    // fromNib() can ask for it. The constant exists just to trigger this.
    platform::registerNib("KLSelfInfoPickerView", [](const id&, const ValueDictionary&) {
        auto panel = alloc<KLSelfInfoPickerView>();
        panel->initFromNib(CGRectMake(0, 0, 375, 210));
        panel->setBackgroundColor(UIColor::whiteColor());
        panel->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        auto cancel = selfInfoPickerButton("取消", CGRectMake(0, 0, 60, 44), KLPalette::textSecondary());
        auto save = selfInfoPickerButton("保存", CGRectMake(315, 0, 60, 44), KLPalette::accent());
        // The bar is laid out for a width of 375, as 60 + 255 + 60. On a wider panel the free left
        // margin keeps this button at the right edge while the title stretches.
        save->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        auto title = alloc<UILabel>();
        title->initFromNib(CGRectMake(60, 0, 255, 44));
        title->setFont(UIFont::systemFontOfSize(16));
        title->setTextColor(KLPalette::textMain());
        title->setTextAlignment(NSTextAlignmentCenter);
        title->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        auto line = alloc<UIView>();
        line->initFromNib(CGRectMake(0, 43.5, 375, 0.5));
        line->setBackgroundColor(KLPalette::separator());
        line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        auto content = alloc<UIView>();
        // The area starts right below the bar, and 44 + 166 fills the panel's height of 210.
        content->initFromNib(CGRectMake(0, 44, 375, 166));
        content->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        for (const auto& v : std::vector<UIViewRef>{cancel, save, title, line, content}) panel->addSubview(v);
        // The panel owns its buttons and they own their actions, so a strong capture would close a
        // ring that keeps the panel alive for good.
        std::weak_ptr<KLSelfInfoPickerView> weak = panel;
        cancel->addAction(
            [weak](const std::shared_ptr<UIControl>&, const UIEventRef&) {
                if (auto p = weak.lock()) p->leftBtnDidClicked();
            },
            UIControlEventTouchUpInside);
        save->addAction(
            [weak](const std::shared_ptr<UIControl>&, const UIEventRef&) {
                if (auto p = weak.lock()) p->rightBtnDidClicked();
            },
            UIControlEventTouchUpInside);
        // The outlets must be set before the panel is handed out, since the factory methods reach
        // the title and the content area through them.
        panel->setOutlets(title, cancel, save, content);
        return std::vector<id>{panel};
    });
    return true;
}();

}  // namespace

std::shared_ptr<KLSelfInfoPickerView> KLSelfInfoPickerView::fromNib() {
    return loadLastNibObject<KLSelfInfoPickerView>("KLSelfInfoPickerView");
}

void KLSelfInfoPickerView::setOutlets(const std::shared_ptr<UILabel>& title, const std::shared_ptr<UIButton>& left,
                                      const std::shared_ptr<UIButton>& right, const UIViewRef& content) {
    titleLab_ = title;
    leftBtn_ = left;
    rightBtn_ = right;
    conentView_ = content;
}

// Makes the wheel on first use and returns the same one afterwards. The two-wheel factory gets
// here by selecting a row, before installWheel() puts the wheel into the panel.
const UIPickerViewRef& KLSelfInfoPickerView::pickerView() {
    if (!pickerView_) {
        pickerView_ = alloc<UIPickerView>();
        pickerView_->initWithFrame(CGRectZero);
        auto me = self<UIView>();
        pickerView_->setDataSource(std::dynamic_pointer_cast<UIPickerViewDataSource>(me));
        pickerView_->setDelegate(std::dynamic_pointer_cast<UIPickerViewDelegate>(me));
    }
    return pickerView_;
}

void KLSelfInfoPickerView::installWheel() {
    auto content = conentView();
    if (!content) return;
    // This call also makes sure that pickerView_ is set before the constraint below uses the field
    // directly.
    content->addSubview(pickerView());
    cb::make(pickerView_, [&](cb::Maker& m) { m.center().equalTo(content); });
    // The wheel is centred but not sized to the area, so clipping cuts off whatever reaches over
    // the bar or the panel's edge.
    content->setClipsToBounds(true);
}

// Collects the strings stored under the key in their order. Entries of other types are skipped,
// and a value that is not an array gives an empty list.
KLSelfInfoPickerView::Rows KLSelfInfoPickerView::listOf(const std::string& key) const {
    Rows rows;
    if (const ValueArray* list = componnetDict_[key].array()) {
        for (const Value& item : *list) {
            if (const std::string* text = item.string()) rows.push_back(*text);
        }
    }
    return rows;
}

// Looks the key up in the second wheel's current rows, so secendCompAry_ has to be filled first.
// An unknown key falls back to row 0.
void KLSelfInfoPickerView::selectSecond(const std::string& secondKey) {
    const long at = selfInfoIndexOf(secendCompAry_, secondKey);
    selectRowInComponentAnimated(at >= 0 ? at : 0, 1, true);
}

std::shared_ptr<KLSelfInfoPickerView> KLSelfInfoPickerView::initWithTargetTitleAndComponetAry(
    const std::shared_ptr<KLSelfInfoPickerViewDelegate>& owner, const std::string& title, Rows rows) {
    auto panel = fromNib();
    if (!panel) return nullptr;
    panel->setDelegate(owner);
    // The rows are in place before installWheel() creates the picker that will ask for them.
    panel->comAry_ = std::move(rows);
    if (auto label = panel->titleLab()) label->setText(title);
    panel->installWheel();
    return panel;
}

std::shared_ptr<KLSelfInfoPickerView> KLSelfInfoPickerView::initDoubleComponetWithDelegateTitleFirstSelectKeySecendKeyAndComponetDict(
    const std::shared_ptr<KLSelfInfoPickerViewDelegate>& owner, const std::string& title, const std::string& firstKey,
    const std::string& secondKey, const ValueDictionary& dictionary) {
    // The first wheel takes its order from keys(); a caller who needs a certain order passes the
    // keys to the longer form.
    return initDoubleComponetWithDelegateTitleFirstSelectKeySecendKeyKeyAryAndComponetDict(owner, title, firstKey, secondKey,
                                                                                          dictionary.keys(), dictionary);
}

std::shared_ptr<KLSelfInfoPickerView> KLSelfInfoPickerView::initDoubleComponetWithDelegateTitleFirstSelectKeySecendKeyKeyAryAndComponetDict(
    const std::shared_ptr<KLSelfInfoPickerViewDelegate>& owner, const std::string& title, const std::string& firstKey,
    const std::string& secondKey, Rows keys, const ValueDictionary& dictionary) {
    auto panel = fromNib();
    if (!panel) return nullptr;
    panel->componnetDict_ = dictionary;
    if (auto label = panel->titleLab()) label->setText(title);
    // This flag and the first wheel's rows are set before the first row selection below, which
    // creates the picker: the flag decides whether it has one wheel or two.
    panel->doubleComponet_ = true;
    panel->setDelegate(owner);
    panel->comAry_ = std::move(keys);
    const long first = selfInfoIndexOf(panel->comAry_, firstKey);
    // A key that is not in the list falls back to the first row and its strings, and an empty key
    // list leaves both wheels empty.
    if (first >= 0) {
        panel->secendCompAry_ = panel->listOf(firstKey);
        panel->selectRowInComponentAnimated(first, 0, true);
    } else {
        panel->selectRowInComponentAnimated(0, 0, true);
        panel->secendCompAry_ = panel->comAry_.empty() ? Rows{} : panel->listOf(panel->comAry_.front());
    }
    // Both lists are final here. Reloading before selectSecond() lets the second wheel count its
    // new rows before one of them is selected.
    panel->pickerView()->reloadAllComponents();
    panel->selectSecond(secondKey);
    panel->installWheel();
    return panel;
}

void KLSelfInfoPickerView::selectRowInComponentAnimated(NSInteger row, NSInteger component, bool animated) {
    pickerView()->selectRow(row, component, animated);
}

void KLSelfInfoPickerView::leftBtnDidClicked() {
    // Only reports the tap; taking the panel off the screen is not done here.
    if (auto d = delegate()) d->cancelBtnDidClickedInPickerView(self<KLSelfInfoPickerView>());
}

void KLSelfInfoPickerView::rightBtnDidClicked() {
    if (comAry_.empty()) return;  // nothing to choose from
    // A selection of -1, meaning no row, becomes row 0. The check for an empty list above is
    // needed here too, because std::clamp requires an upper bound that is not below the lower one.
    const NSInteger firstRow = std::clamp<NSInteger>(pickerView()->selectedRowInComponent(0), 0,
                                                     static_cast<NSInteger>(comAry_.size()) - 1);
    std::string result = comAry_[static_cast<std::size_t>(firstRow)];
    if (doubleComponet_) {
        // Looked up afresh from the chosen first-level item, so the result goes by the dictionary
        // and not by what the second wheel happens to show.
        const Rows list = listOf(result);
        if (!list.empty()) {
            const NSInteger secondRow = pickerView()->selectedRowInComponent(1);
            std::optional<std::string> shown;
            // The row is checked against the rows on show; without a valid one the choice falls to
            // the first entry of the item's own list.
            if (secondRow >= 0 && secondRow < static_cast<NSInteger>(secendCompAry_.size())) {
                shown = secendCompAry_[static_cast<std::size_t>(secondRow)];
            }
            // The second wheel may still show the rows of an earlier first-level item.
            const std::string second = shown && selfInfoIndexOf(list, *shown) >= 0 ? *shown : list.front();
            // An entry named like its parent is not repeated: under "A" with the entries "A" and
            // "B", choosing "A" gives "A" and choosing "B" gives "A|B".
            if (second != result) result += "|" + second;
        }
    }
    if (auto d = delegate()) d->SaveBtnDidClickedInPickerViewAndSelectedString(self<KLSelfInfoPickerView>(), result);
}

NSInteger KLSelfInfoPickerView::numberOfComponentsInPickerView(const UIPickerViewRef&) { return doubleComponet_ ? 2 : 1; }

NSInteger KLSelfInfoPickerView::pickerViewNumberOfRowsInComponent(const UIPickerViewRef&, NSInteger component) {
    return static_cast<NSInteger>(component == 0 ? comAry_.size() : secendCompAry_.size());
}

std::optional<std::string> KLSelfInfoPickerView::pickerViewTitleForRowForComponent(const UIPickerViewRef&, NSInteger row,
                                                                                   NSInteger component) {
    const Rows& rows = component == 0 ? comAry_ : secendCompAry_;
    // A row outside the list gets no title instead of reading past the end.
    if (row < 0 || row >= static_cast<NSInteger>(rows.size())) return std::nullopt;
    return rows[static_cast<std::size_t>(row)];
}

void KLSelfInfoPickerView::pickerViewDidSelectRowInComponent(const UIPickerViewRef& picker, NSInteger row,
                                                             NSInteger component) {
    // Turning the second wheel, or a single one, needs no work here, since the selection is read
    // from the picker on saving.
    if (!doubleComponet_ || component != 0 || row < 0 || row >= static_cast<NSInteger>(comAry_.size())) return;
    // The list is replaced before the reload that reads it, and row 0 is selected last because the
    // old row may lie beyond the end of a shorter list.
    secendCompAry_ = listOf(comAry_[static_cast<std::size_t>(row)]);
    picker->reloadComponent(1);
    picker->selectRow(0, 1, true);
}

std::optional<CGFloat> KLSelfInfoPickerView::pickerViewWidthForComponent(const UIPickerViewRef&, NSInteger component) {
    if (!doubleComponet_) return 180;
    return component == 0 ? 120 : 130;
}

std::optional<CGFloat> KLSelfInfoPickerView::pickerViewRowHeightForComponent(const UIPickerViewRef&, NSInteger) {
    return kSelfInfoRowHeight;
}
