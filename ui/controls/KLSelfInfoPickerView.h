#pragma once
// A picker panel for the bottom of the screen: a title, "取消" and "保存", and a wheel of one
// or two components. With two, the second is linked to the first: each first-level item has
// its own list of second-level items, and turning the first wheel shows that list (at its
// first row). Saving hands the owner one string: the first level alone, or both joined by "|"
// when they differ. The panel does not close itself; the owner does.
//
// A first-level item without a list (or with an empty one) has an empty second wheel, which
// takes no selection, and saves as the first level alone. With no first-level items at all,
// saving does nothing. Loaded from the nib "KLSelfInfoPickerView" by the factories below.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/values/Value.h"
#include "platform/uikit/picker/UIPickerView.h"
#include "platform/uikit/view/UIView.h"

class UIButton;
class UILabel;
class KLSelfInfoPickerView;

class KLSelfInfoPickerViewDelegate {
public:
    virtual ~KLSelfInfoPickerViewDelegate() = default;
    virtual void cancelBtnDidClickedInPickerView(const std::shared_ptr<KLSelfInfoPickerView>& picker) { (void)picker; }
    virtual void SaveBtnDidClickedInPickerViewAndSelectedString(const std::shared_ptr<KLSelfInfoPickerView>& picker,
                                                               const std::string& selected) {
        (void)picker, (void)selected;
    }
};

class KLSelfInfoPickerView : public UIView, public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    using Rows = std::vector<std::string>;

    // One wheel of the rows, at its first row.
    static std::shared_ptr<KLSelfInfoPickerView> initWithTargetTitleAndComponetAry(
        const std::shared_ptr<KLSelfInfoPickerViewDelegate>& owner, const std::string& title, Rows rows);
    // Two wheels; the first level in the dictionary's own key order (values: lists of texts).
    static std::shared_ptr<KLSelfInfoPickerView> initDoubleComponetWithDelegateTitleFirstSelectKeySecendKeyAndComponetDict(
        const std::shared_ptr<KLSelfInfoPickerViewDelegate>& owner, const std::string& title, const std::string& firstKey,
        const std::string& secondKey, const ValueDictionary& dictionary);
    // Two wheels with an explicit first-level order.
    static std::shared_ptr<KLSelfInfoPickerView>
    initDoubleComponetWithDelegateTitleFirstSelectKeySecendKeyKeyAryAndComponetDict(
        const std::shared_ptr<KLSelfInfoPickerViewDelegate>& owner, const std::string& title, const std::string& firstKey,
        const std::string& secondKey, Rows keys, const ValueDictionary& dictionary);

    void selectRowInComponentAnimated(NSInteger row, NSInteger component, bool animated);
    void leftBtnDidClicked();
    void rightBtnDidClicked();

    // The wheel, made on first use.
    const UIPickerViewRef& pickerView();
    const Rows& comAry() const { return comAry_; }
    const Rows& secendCompAry() const { return secendCompAry_; }
    bool isDoubluComponent() const { return doubleComponet_; }
    std::shared_ptr<UILabel> titleLab() const { return titleLab_.lock(); }
    std::shared_ptr<UIButton> leftBtn() const { return leftBtn_.lock(); }
    std::shared_ptr<UIButton> rightBtn() const { return rightBtn_.lock(); }
    UIViewRef conentView() const { return conentView_.lock(); }
    void setOutlets(const std::shared_ptr<UILabel>& title, const std::shared_ptr<UIButton>& left,
                    const std::shared_ptr<UIButton>& right, const UIViewRef& content);
    std::shared_ptr<KLSelfInfoPickerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLSelfInfoPickerViewDelegate>& delegate) { delegate_ = delegate; }

    NSInteger numberOfComponentsInPickerView(const UIPickerViewRef& pickerView) override;
    NSInteger pickerViewNumberOfRowsInComponent(const UIPickerViewRef& pickerView, NSInteger component) override;
    std::optional<std::string> pickerViewTitleForRowForComponent(const UIPickerViewRef& pickerView, NSInteger row,
                                                                 NSInteger component) override;
    void pickerViewDidSelectRowInComponent(const UIPickerViewRef& pickerView, NSInteger row, NSInteger component) override;
    std::optional<CGFloat> pickerViewWidthForComponent(const UIPickerViewRef& pickerView, NSInteger component) override;
    std::optional<CGFloat> pickerViewRowHeightForComponent(const UIPickerViewRef& pickerView, NSInteger component) override;

private:
    static std::shared_ptr<KLSelfInfoPickerView> fromNib();
    // The second-level list of a first-level item; empty when it has none.
    Rows listOf(const std::string& key) const;
    void installWheel();
    void selectSecond(const std::string& secondKey);

    std::weak_ptr<UILabel> titleLab_;
    std::weak_ptr<UIButton> leftBtn_;
    std::weak_ptr<UIButton> rightBtn_;
    std::weak_ptr<UIView> conentView_;
    UIPickerViewRef pickerView_;
    Rows comAry_;
    Rows secendCompAry_;
    ValueDictionary componnetDict_;
    bool doubleComponet_ = false;
    std::weak_ptr<KLSelfInfoPickerViewDelegate> delegate_;
};
