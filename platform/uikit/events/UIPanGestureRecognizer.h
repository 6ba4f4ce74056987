#pragma once
// Pans: begins once the fingers moved kPanHysteresis from where they went down, then Changed
// on each move and Ended on the last lift (a lift before it began fails it). The translation
// counts from touch-down (or from the last setTranslation); the velocity comes from the
// samples of the last kPanVelocityWindow seconds, in points per second.

#include <deque>
#include <limits>

#include "platform/uikit/events/UIGestureRecognizer.h"
#include "platform/uikit/view/UIView.h"

class UIPanGestureRecognizer : public UIGestureRecognizer {
public:
    std::size_t minimumNumberOfTouches() const { return minimumTouches_; }
    void setMinimumNumberOfTouches(std::size_t n) { minimumTouches_ = n > 0 ? n : 1; }
    std::size_t maximumNumberOfTouches() const { return maximumTouches_; }
    void setMaximumNumberOfTouches(std::size_t n) { maximumTouches_ = n > 0 ? n : 1; }

    CGPoint translationInView(const std::shared_ptr<UIView>& view) const;
    void setTranslationInView(CGPoint translation, const std::shared_ptr<UIView>& view);
    CGPoint velocityInView(const std::shared_ptr<UIView>& view) const;

    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesMoved(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesEnded(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEventRef& event) override;
    void reset() override;

protected:
    // Whether the gesture may begin where it started (screen-edge pans narrow this).
    virtual bool acceptsStart(CGPoint windowPoint) const { (void)windowPoint; return true; }

private:
    struct Sample {
        CGPoint point;
        double time;
    };
    CGPoint current() const;
    void addSample(double time);

    std::size_t minimumTouches_ = 1;
    std::size_t maximumTouches_ = std::numeric_limits<std::size_t>::max();
    CGPoint start_{};  // window coordinates; the translation is current - start
    CGPoint last_{};
    std::deque<Sample> samples_;
    bool tracking_ = false;
};

// Pans that start at an edge of the window (the interactive pop).
class UIScreenEdgePanGestureRecognizer : public UIPanGestureRecognizer {
public:
    UIRectEdge edges() const { return edges_; }
    void setEdges(UIRectEdge edges) { edges_ = edges; }

protected:
    bool acceptsStart(CGPoint windowPoint) const override;

private:
    UIRectEdge edges_ = UIRectEdgeNone;
};
