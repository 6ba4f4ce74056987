#pragma once
// A picker panel (from the nib "KLPickerView"): a title, a wheel of one or two columns of
// texts, a cancel and an OK button. OK reports the chosen texts to the delegate as one text,
// the first column's, ":" and the second column's (empty with one column); cancel reports the
// dismissal. The panel never removes itself: its host does. A host view keeps one panel
// (tag 8888), which later calls for that host reuse.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/picker/UIPickerView.h"
#include "platform/uikit/view/UIView.h"

class UILabel;
class KLPickerView;

class KLPickerViewDelegate {
public:
    virtual ~KLPickerViewDelegate() = default;
    virtual void pickerViewDidDismiss(const std::shared_ptr<KLPickerView>& pickerView) { (void)pickerView; }
    virtual void pickerViewDidSelectItem(const std::shared_ptr<KLPickerView>& pickerView, const std::string& item) {
        (void)pickerView, (void)item;
    }
};

class KLPickerView : public UIView, public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    static constexpr long kPickerViewTag = 8888;
    static constexpr CGFloat kRowHeight = 40;

    // The host's panel, configured: the title, the rows of each column (no second list: one
    // column), the delegate; the panel answers its wheel. The caller adds it to the host.
    static std::shared_ptr<KLPickerView> instancePickerView(std::vector<std::string> pickerArray1,
                                                            std::optional<std::vector<std::string>> pickerArray2,
                                                            const UIViewRef& view, const std::string& title,
                                                            const std::shared_ptr<KLPickerViewDelegate>& delegate);
    // The host's panel: its subview tagged 8888, else a new one from the nib (not yet added).
    static std::shared_ptr<KLPickerView> initWithView(const UIViewRef& view);

    // The buttons' actions.
    void clickCancelBtn();
    void clickOkBtn();

    NSInteger numberOfComponentsInPickerView(const UIPickerViewRef& pickerView) override;
    NSInteger pickerViewNumberOfRowsInComponent(const UIPickerViewRef& pickerView, NSInteger component) override;
    std::optional<std::string> pickerViewTitleForRowForComponent(const UIPickerViewRef& pickerView, NSInteger row,
                                                                 NSInteger component) override;
    std::optional<CGFloat> pickerViewRowHeightForComponent(const UIPickerViewRef& pickerView,
                                                           NSInteger component) override;

    UIPickerViewRef pickerView() const { return pickerView_.lock(); }
    std::shared_ptr<UILabel> titleLabel() const { return titleLabel_.lock(); }
    void setPickerView(const UIPickerViewRef& view) { pickerView_ = view; }
    void setTitleLabel(const std::shared_ptr<UILabel>& label) { titleLabel_ = label; }
    const std::vector<std::string>& pickerArray1() const { return pickerArray1_; }
    void setPickerArray1(std::vector<std::string> rows) { pickerArray1_ = std::move(rows); }
    const std::optional<std::vector<std::string>>& pickerArray2() const { return pickerArray2_; }
    void setPickerArray2(std::optional<std::vector<std::string>> rows) { pickerArray2_ = std::move(rows); }
    std::shared_ptr<KLPickerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLPickerViewDelegate>& delegate) { delegate_ = delegate; }

private:
    // The column's selected text; empty when the column has no such row.
    std::string selectedText(const std::vector<std::string>& rows, NSInteger component) const;

    std::weak_ptr<UIPickerView> pickerView_;
    std::weak_ptr<UILabel> titleLabel_;
    std::vector<std::string> pickerArray1_;
    std::optional<std::vector<std::string>> pickerArray2_;
    std::weak_ptr<KLPickerViewDelegate> delegate_;
};
