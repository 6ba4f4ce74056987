#pragma once
// A white bar of titles with a 2-point orange indicator under the chosen one and a hairline
// along its bottom. The indicator can follow a fractional position while pages are dragged
// (setProgressIndex), highlighting the nearest title. A tap picks a title with a 0.5 s slide
// and sends the value-changed event; changes in code send nothing.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/events/UIControl.h"

class UILabel;

class KLSegementControl : public UIControl {
public:
    static constexpr double kSlideDuration = 0.5;

    void initWithFrame(const CGRect& frame) override;

    const std::vector<std::string>& titles() const { return titles_; }
    // Drops the title labels (and the hairline); the next layout builds them again.
    void setTitles(const std::vector<std::string>& titles);
    const UIFontRef& font() const { return font_; }
    // Applies to labels built afterwards.
    void setFont(const UIFontRef& font) { font_ = font; }
    long selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(long index);
    void setSelectedIndexAnimated(long index, bool animated);
    // A fractional index (1.4 while pages are dragged); the selection stays.
    void setProgressIndex(double index);
    bool fullIndicator() const { return fullIndicator_; }
    void setFullIndicator(bool full) { fullIndicator_ = full; }
    // nullptr outside the labels, or before they are built.
    std::shared_ptr<UILabel> labelAtIndex(long index) const;

    void layoutSubviews() override;
    void touchesEnded(const UITouchSet& touches, const UIEventRef& event) override;
    void _selectIndex(double index);

    const std::optional<std::vector<std::shared_ptr<UILabel>>>& titleViews() const { return titleViews_; }
    const UIViewRef& indicatorView() const { return indicatorView_; }
    const UIViewRef& hairLine() const { return hairLine_; }

private:
    std::vector<std::string> titles_;
    UIFontRef font_;
    long selectedIndex_ = 0;
    bool fullIndicator_ = false;
    std::optional<std::vector<std::shared_ptr<UILabel>>> titleViews_;
    UIViewRef indicatorView_;
    UIViewRef hairLine_;
};
