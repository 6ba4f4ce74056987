#pragma once
// The bottom sheet in which a number is picked on a KLNumberChooseView: the thanks fee (style
// 0, "感谢费", the metadata's price tip) or the number of persons (style 1, "选择人数", its
// people tip). The sheet is the screen's width and 195 points high: a title bar with "取消"
// and "确定", the strip 25 points below it (10 from each edge, 60 high), the tip under it.
// While the strip is dragged both buttons are dead; when it stops, the new number's tip slides
// into place (a 0.4 s spring) unless it is the tip already shown. In the person style a
// two-item switch ("选择人数" / "物急送") may replace the title: choosing "物急送" reports style 2
// and turns the switch back.
//
// Callers show it as the input view of a hidden text field and take it down themselves.

#include <memory>
#include <string>

#include "booking/KLNumberChooseView.h"
#include "platform/uikit/layout/NSLayoutConstraint.h"
#include "platform/uikit/view/UIView.h"

class UIButton;
class UILabel;
class KLSwitchControl;
class KLSettingChooseView;

class KLSettingChooseDelegate {
public:
    virtual ~KLSettingChooseDelegate() = default;
    // Style 0 fee confirmed, 1 persons confirmed, 2 goods delivery chosen.
    virtual void chooseViewDidSelectWithStyle(const std::shared_ptr<KLSettingChooseView>& view, long style) {
        (void)view, (void)style;
    }
    virtual void chooseViewDidCancel(const std::shared_ptr<KLSettingChooseView>& view) { (void)view; }
};

class KLSettingChooseView : public UIView, public KLNumberChooseViewDelegate {
public:
    static constexpr CGFloat kSheetHeight = 195;
    static constexpr CGFloat kTitleHeight = 45;
    static constexpr CGFloat kTipRestingBottom = 31;
    static constexpr CGFloat kTipStartBottom = 10;
    enum Style : long { StyleThanksFee = 0, StylePersonCount = 1, StyleTransport = 2 };

    // The last object of the interface file "KLSettingChooseView", set up for the metadata.
    static std::shared_ptr<KLSettingChooseView> initWithNumberChooseMetaDataStyle(const KLNumberChooseMetaDataRef& metaData,
                                                                                 long style);

    long style() const { return style_; }
    const KLNumberChooseMetaDataRef& metaData() const { return metaData_; }
    std::int64_t currentNum() const { return currentNum_; }
    bool isSupportTransport() const { return isSupportTransport_; }
    void setIsSupportTransport(bool on);
    void updateViewWithChooseMetaData(const KLNumberChooseMetaDataRef& metaData);
    void enableButtonHandler(bool enabled);
    void emphasizeExplanation(const std::string& tip);

    void cancelclicked();
    void sureclicked();
    void segmentChanged();

    std::shared_ptr<KLSettingChooseDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLSettingChooseDelegate>& delegate) { delegate_ = delegate; }

    void numberChooseViewWillBeginDragging() override;
    void numberChooseViewDidEndScrolling(const std::shared_ptr<KLNumberChooseView>& view) override;

    const KLNumberChooseViewRef& chooseView() const { return chooseView_; }
    const std::shared_ptr<KLSwitchControl>& segment() const { return segment_; }

    // Outlets of the interface file.
    std::shared_ptr<UILabel> titleLabel;
    UIViewRef titleView;
    UIViewRef titleBackView;
    std::shared_ptr<UIButton> cancelBtn;
    std::shared_ptr<UIButton> confirmBtn;
    std::shared_ptr<UILabel> explanatinoLabel;
    NSLayoutConstraintRef explationLabelBottomConstraint;

private:
    std::string tipForStyle() const;

    long style_ = StyleThanksFee;
    KLNumberChooseMetaDataRef metaData_;
    std::int64_t currentNum_ = 0;
    bool isSupportTransport_ = false;
    KLNumberChooseViewRef chooseView_;
    std::shared_ptr<KLSwitchControl> segment_;
    std::weak_ptr<KLSettingChooseDelegate> delegate_;
};
using KLSettingChooseViewRef = std::shared_ptr<KLSettingChooseView>;
