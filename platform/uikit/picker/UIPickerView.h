#pragma once
// Pickers: wheels of rows side by side, one per component, each with one selected row lined up
// in the middle band. A wheel is a scroll view of rows; a user's spin comes to rest on a row
// (the target of the drag is moved to the nearest row) and the delegate hears
// didSelectRow:inComponent: once, when the wheel stops on a row other than the one selected
// before. A tap on a row turns its wheel to that row, with the same single call when it
// stops. selectRow changes the selection without telling the delegate.
//
// Sizes: 320 x 216 unless set; rows are kPickerDefaultRowHeight high unless the delegate
// answers; components share the width equally unless the delegate answers widths, in which
// case they are centred kPickerComponentGap apart.
//
// Rows show the delegate's view (viewForRow, handed the view it gave before for reuse), else
// its attributed title or title as a centred label. A light band between two thin lines marks
// the chosen rows; the other rows fade as they turn away from it and are gone before the
// picker's edges would cut them.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/text/NSAttributedString.h"
#include "platform/uikit/scroll/UIScrollView.h"

class UIPickerView;
using UIPickerViewRef = std::shared_ptr<UIPickerView>;

namespace platform {
inline constexpr CGFloat kPickerDefaultRowHeight = 32;
inline constexpr CGFloat kPickerComponentGap = 5;
// A touch that moves farther than this is no tap on a row.
inline constexpr CGFloat kPickerTapSlop = 10;
inline constexpr CGSize kPickerDefaultSize{320, 216};
// The thin lines above and below the band of the chosen rows.
inline constexpr CGFloat kPickerBandLineWidth = 0.5;
}  // namespace platform

class UIPickerViewDataSource {
public:
    virtual ~UIPickerViewDataSource() = default;
    virtual NSInteger numberOfComponentsInPickerView(const UIPickerViewRef& pickerView) = 0;
    virtual NSInteger pickerViewNumberOfRowsInComponent(const UIPickerViewRef& pickerView, NSInteger component) = 0;
};

class UIPickerViewDelegate {
public:
    virtual ~UIPickerViewDelegate() = default;
    virtual std::optional<std::string> pickerViewTitleForRowForComponent(const UIPickerViewRef& pickerView,
                                                                         NSInteger row, NSInteger component) {
        (void)pickerView, (void)row, (void)component;
        return std::nullopt;
    }
    virtual std::optional<NSAttributedStringRef> pickerViewAttributedTitleForRowForComponent(
        const UIPickerViewRef& pickerView, NSInteger row, NSInteger component) {
        (void)pickerView, (void)row, (void)component;
        return std::nullopt;
    }
    virtual std::optional<UIViewRef> pickerViewViewForRowForComponentReusingView(const UIPickerViewRef& pickerView,
                                                                                 NSInteger row, NSInteger component,
                                                                                 const UIViewRef& reusingView) {
        (void)pickerView, (void)row, (void)component, (void)reusingView;
        return std::nullopt;
    }
    virtual std::optional<CGFloat> pickerViewWidthForComponent(const UIPickerViewRef& pickerView, NSInteger component) {
        (void)pickerView, (void)component;
        return std::nullopt;
    }
    virtual std::optional<CGFloat> pickerViewRowHeightForComponent(const UIPickerViewRef& pickerView,
                                                                   NSInteger component) {
        (void)pickerView, (void)component;
        return std::nullopt;
    }
    virtual void pickerViewDidSelectRowInComponent(const UIPickerViewRef& pickerView, NSInteger row,
                                                   NSInteger component) {
        (void)pickerView, (void)row, (void)component;
    }
};

class UIPickerView : public UIView {
public:
    UIPickerView();
    ~UIPickerView() override;
    // A zero size becomes the default 320 x 216.
    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;

    std::shared_ptr<UIPickerViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<UIPickerViewDataSource>& dataSource);
    std::shared_ptr<UIPickerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UIPickerViewDelegate>& delegate);

    NSInteger numberOfComponents();
    NSInteger numberOfRowsInComponent(NSInteger component);
    CGSize rowSizeForComponent(NSInteger component);
    void reloadAllComponents();
    // Asks the rows again; the selection stays, moved up to the new last row.
    void reloadComponent(NSInteger component);
    // Rows out of range are clamped; no delegate call.
    void selectRow(NSInteger row, NSInteger component, bool animated);
    // -1 when the component has no rows (or does not exist).
    NSInteger selectedRowInComponent(NSInteger component);
    // The view showing the row while it is visible, else nullptr.
    UIViewRef viewForRowForComponent(NSInteger row, NSInteger component);
    // The band over the chosen rows is drawn either way, as on the phone.
    bool showsSelectionIndicator() const { return showsSelectionIndicator_; }
    void setShowsSelectionIndicator(bool on) { showsSelectionIndicator_ = on; }

    // The wheel of a component (tests and the driver spin it).
    std::shared_ptr<UIScrollView> wheelForComponent(NSInteger component);

    void layoutSubviews() override;
    CGSize sizeThatFits(CGSize size) const override;
    // The default size: a picker placed by constraints alone (centred, say) takes it.
    CGSize intrinsicContentSize() const override { return platform::kPickerDefaultSize; }

private:
    class Wheel;
    friend class Wheel;

    UIPickerViewRef me();
    void ensureLoaded();
    void load();
    void buildWheels(const std::vector<NSInteger>& kept, bool last);
    void layoutWheel(Wheel& wheel);
    void layoutSelectionBand();
    void wheelCameToRest(Wheel& wheel);

    std::weak_ptr<UIPickerViewDataSource> dataSource_;
    std::weak_ptr<UIPickerViewDelegate> delegate_;
    std::vector<std::shared_ptr<Wheel>> wheels_;
    UIViewRef selectionBand_;
    bool needsLoad_ = true;
    bool loading_ = false;  // a reload asked for meanwhile waits for the running load to end
    bool showsSelectionIndicator_ = false;
};
