#pragma once
// The coach-mark overlay: drawn dark (black at alpha 0.7) except for holes through which the
// screen below stays visible, each rectangle hole outlined by a white dashed line 4 points
// outside it. A hole is a rectangle, a rounded rectangle, or a rectangle holding a view of the
// caller's (an arrow, a text), which gets no outline. In the dark-focus mode the overlay is
// clear and the holes are darkened instead. Holes are only drawn: touches inside them still
// reach the overlay. Its owner removes it.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/UIColor.h"
#include "platform/uikit/view/UIView.h"

class KLHole : public NSObject {
public:
    enum HoleType : std::int64_t { kRect = 0, kRoundedRect = 1, kCustomRect = 3 };
    std::int64_t holeType() const { return holeType_; }
    void setHoleType(std::int64_t type) { holeType_ = type; }

private:
    std::int64_t holeType_ = kRect;
};

class KLRectHole : public KLHole {
public:
    const CGRect& holeRect() const { return holeRect_; }
    void setHoleRect(const CGRect& rect) { holeRect_ = rect; }

private:
    CGRect holeRect_{};
};

class KLRoundedRectHole : public KLRectHole {
public:
    CGFloat holeCornerRadius() const { return holeCornerRadius_; }
    void setHoleCornerRadius(CGFloat radius) { holeCornerRadius_ = radius; }

private:
    CGFloat holeCornerRadius_ = 0;
};

class KLCustomRectHole : public KLRectHole {
public:
    const UIViewRef& customView() const { return customView_; }
    void setCustomView(const UIViewRef& view) { customView_ = view; }

private:
    UIViewRef customView_;
};

class KLHoleGuideView : public UIView {
public:
    void initWithFrame(const CGRect& frame) override;
    // A hook for derived overlays, run at creation.
    virtual void setUpGuideView() {}

    void addHoleRectOnRect(const CGRect& rect);
    void addHoleRoundedRectOnRectCornerRadius(const CGRect& rect, CGFloat radius);
    void addCustomViewOnRect(const UIViewRef& view, const CGRect& rect);
    void showInTopWindow();
    void showInParentView(const UIViewRef& parent);

    const std::vector<std::shared_ptr<KLHole>>& holes() const { return holes_; }
    const UIColorRef& dimmingColor() const { return dimmingColor_; }
    void setDimmingColor(const UIColorRef& color);
    const UIColorRef& dashlineBorderColor() const { return dashlineBorderColor_; }
    void setDashlineBorderColor(const UIColorRef& color) { dashlineBorderColor_ = color; }
    CGFloat dashlineBorderWidth() const { return dashlineBorderWidth_; }
    void setDashlineBorderWidth(CGFloat width);
    bool isDarkFocusView() const { return isDarkFocusView_; }
    // On: the overlay turns clear (the dimming colour stays clear) and the holes darken.
    void setIsDarkFocusView(bool on);

    void drawRect(const CGRect& rect) override;

private:
    void addHole(const std::shared_ptr<KLHole>& hole);

    std::vector<std::shared_ptr<KLHole>> holes_;
    UIColorRef dimmingColor_;
    UIColorRef dashlineBorderColor_;
    CGFloat dashlineBorderWidth_ = 1;
    bool isDarkFocusView_ = false;
};
