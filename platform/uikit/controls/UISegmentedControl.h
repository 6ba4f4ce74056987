#pragma once
// Segmented controls: a row of equal-width segments (unless a segment has its own width), one
// of them selected. Lifting a finger on another enabled segment selects it and sends
// ValueChanged; setting selectedSegmentIndex in code sends nothing. A momentary control sends
// ValueChanged for every tap and keeps no selection. Titles are labels drawn with the title
// attributes of their state (Selected falling back to Normal), in the 13-point system font, the
// tint colour when not selected and white on the tint when selected.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/values/Value.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/events/UIControl.h"

class UILabel;

inline constexpr long UISegmentedControlNoSegment = -1;

class UISegmentedControl : public UIControl {
public:
    static constexpr CGFloat kHeight = 29;

    UISegmentedControl();
    // One segment a title; sized to fit them.
    void initWithItems(const std::vector<std::string>& titles);

    long numberOfSegments() const { return static_cast<long>(segments_.size()); }
    // -1 (UISegmentedControlNoSegment) or a segment index; other values are ignored.
    long selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(long index);
    bool isMomentary() const { return momentary_; }
    void setMomentary(bool momentary) { momentary_ = momentary; }

    void insertSegmentWithTitle(const std::string& title, long index, bool animated);
    void removeSegmentAtIndex(long index, bool animated);
    void removeAllSegments();
    // Empty for an index out of range.
    std::string titleForSegmentAtIndex(long index) const;
    void setTitle(const std::string& title, long index);
    bool isEnabledForSegmentAtIndex(long index) const;
    void setEnabled(bool enabled, long index);
    using UIControl::setEnabled;
    // 0: the segment shares the width left by segments with their own.
    CGFloat widthForSegmentAtIndex(long index) const;
    void setWidth(CGFloat width, long index);

    void setTitleTextAttributes(const ValueDictionary& attributes, UIControlState state);
    ValueDictionary titleTextAttributesForState(UIControlState state) const;

    void tintColorDidChange() override;
    // The frame of a segment in the control's bounds.
    CGRect rectForSegmentAtIndex(long index) const;
    // The label showing a segment's title (for the renderer and tests).
    std::shared_ptr<UILabel> labelForSegmentAtIndex(long index) const;

    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override;
    void layoutSubviews() override;

protected:
    void endTrackingWithTouch(const std::shared_ptr<UITouch>& touch, const UIEventRef& event) override;
    // The titles follow the control's own enabled state.
    void stateDidChange() override;

private:
    struct Segment {
        std::string title;
        bool enabled = true;
        CGFloat width = 0;
        std::shared_ptr<UILabel> label;
        UIViewRef background;
    };
    void restyle();
    void contentChanged();
    long segmentAt(CGPoint point) const;
    CGSize titleSize(const Segment& segment) const;

    std::vector<Segment> segments_;
    long selected_ = UISegmentedControlNoSegment;
    bool momentary_ = false;
    ValueDictionary normalAttributes_;
    ValueDictionary selectedAttributes_;
};
