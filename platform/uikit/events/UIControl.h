#pragma once
// Controls: views that turn touches into control events and send them to targets.
//
// Tracking: touch-down highlights the control and sends TouchDown (and TouchDownRepeat for a
// multi-tap); moves send TouchDragInside/Outside and, when the finger crosses the edge of the
// bounds grown by kControlTrackingMargin (70 pt) on every side, TouchDragExit/Enter, the
// highlight following; the lift sends TouchUpInside or TouchUpOutside by the same margin; a
// cancelled touch sends TouchCancel. Disabled controls take no touches (the hit test passes
// them by). Targets are not kept alive; a nil target means the first responder that answers
// the action (along the responder chain from the first responder, or from the control).
// When one dispatch sends several events, each target is called once, events in increasing
// bit order.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/Selector.h"
#include "platform/uikit/view/UIView.h"

using UIControlEvents = std::uint32_t;
inline constexpr UIControlEvents UIControlEventTouchDown = 1u << 0;
inline constexpr UIControlEvents UIControlEventTouchDownRepeat = 1u << 1;
inline constexpr UIControlEvents UIControlEventTouchDragInside = 1u << 2;
inline constexpr UIControlEvents UIControlEventTouchDragOutside = 1u << 3;
inline constexpr UIControlEvents UIControlEventTouchDragEnter = 1u << 4;
inline constexpr UIControlEvents UIControlEventTouchDragExit = 1u << 5;
inline constexpr UIControlEvents UIControlEventTouchUpInside = 1u << 6;
inline constexpr UIControlEvents UIControlEventTouchUpOutside = 1u << 7;
inline constexpr UIControlEvents UIControlEventTouchCancel = 1u << 8;
inline constexpr UIControlEvents UIControlEventValueChanged = 1u << 12;
inline constexpr UIControlEvents UIControlEventEditingDidBegin = 1u << 16;
inline constexpr UIControlEvents UIControlEventEditingChanged = 1u << 17;
inline constexpr UIControlEvents UIControlEventEditingDidEnd = 1u << 18;
inline constexpr UIControlEvents UIControlEventEditingDidEndOnExit = 1u << 19;
inline constexpr UIControlEvents UIControlEventAllTouchEvents = 0x00000FFFu;
inline constexpr UIControlEvents UIControlEventAllEditingEvents = 0x000F0000u;
inline constexpr UIControlEvents UIControlEventApplicationReserved = 0x0F000000u;
inline constexpr UIControlEvents UIControlEventSystemReserved = 0xF0000000u;
inline constexpr UIControlEvents UIControlEventAllEvents = 0xFFFFFFFFu;

using UIControlState = std::uint32_t;
inline constexpr UIControlState UIControlStateNormal = 0;
inline constexpr UIControlState UIControlStateHighlighted = 1u << 0;
inline constexpr UIControlState UIControlStateDisabled = 1u << 1;
inline constexpr UIControlState UIControlStateSelected = 1u << 2;
inline constexpr UIControlState UIControlStateApplication = 0x00FF0000u;
inline constexpr UIControlState UIControlStateReserved = 0xFF000000u;

enum UIControlContentHorizontalAlignment {
    UIControlContentHorizontalAlignmentCenter = 0,
    UIControlContentHorizontalAlignmentLeft = 1,
    UIControlContentHorizontalAlignmentRight = 2,
    UIControlContentHorizontalAlignmentFill = 3,
};

enum UIControlContentVerticalAlignment {
    UIControlContentVerticalAlignmentCenter = 0,
    UIControlContentVerticalAlignmentTop = 1,
    UIControlContentVerticalAlignmentBottom = 2,
    UIControlContentVerticalAlignmentFill = 3,
};

class UIControl : public UIView {
public:
    using Action = std::function<void(const std::shared_ptr<UIControl>& sender, const UIEventRef& event)>;

    UIControl();

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    // Normal, or the highlighted, disabled and selected bits that hold.
    UIControlState state() const;
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }

    UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
    void setContentHorizontalAlignment(UIControlContentHorizontalAlignment a);
    UIControlContentVerticalAlignment contentVerticalAlignment() const { return verticalAlignment_; }
    void setContentVerticalAlignment(UIControlContentVerticalAlignment a);

    // ---- Targets ----
    // Adding the same target and action again adds the events to the entry.
    void addTarget(const std::shared_ptr<NSObject>& target, const SEL& action, UIControlEvents events);
    // A null target matches every target, a null action every action; the events are taken
    // off the matching entries (entries left without events go).
    void removeTarget(const NSObject* target, const SEL& action, UIControlEvents events);
    // A block called like a target's action (for platform code and tests).
    void addAction(Action action, UIControlEvents events);
    // The distinct live targets (a nil target counts once, as nullptr).
    std::vector<std::shared_ptr<NSObject>> allTargets() const;
    UIControlEvents allControlEvents() const;
    // Names of the actions sent to the target (nullptr: the nil target) for the event.
    std::vector<std::string> actionsForTargetForControlEvent(const NSObject* target, UIControlEvents event) const;
    // Sends the actions of the events now.
    void sendActionsForControlEvents(UIControlEvents events);
    // One action to one target (nullptr: along the responder chain); the control is the
    // argument.
    virtual void sendAction(const SEL& action, const std::shared_ptr<NSObject>& target, const UIEventRef& event);

    // ---- Tracking ----
    // Return NO to stop tracking (the control still reports the lift).
    virtual bool beginTrackingWithTouch(const std::shared_ptr<UITouch>& touch, const UIEventRef& event);
    virtual bool continueTrackingWithTouch(const std::shared_ptr<UITouch>& touch, const UIEventRef& event);
    virtual void endTrackingWithTouch(const std::shared_ptr<UITouch>& touch, const UIEventRef& event);
    virtual void cancelTrackingWithEvent(const UIEventRef& event);

    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesMoved(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesEnded(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEventRef& event) override;

    UIViewRef hitTest(CGPoint point, const UIEventRef& event) override;
    // A single-finger single tap recogniser of an ancestor does not take this control's taps.
    bool preventsGestureRecognizer(const UIGestureRecognizer& recognizer) const override;

protected:
    // The events go out with this event (the touch's, or nullptr).
    void sendActionsForControlEvents(UIControlEvents events, const UIEventRef& event);
    // Whether a point (in this control's coordinates) counts as inside while tracking.
    bool isInsideTrackingArea(CGPoint point) const;
    // Called when the state bits change (enabled, selected, highlighted).
    virtual void stateDidChange() {}

private:
    struct Entry {
        TargetAction targetAction;  // empty target: the responder chain
        bool nilTarget = false;
        Action block;
        UIControlEvents events = 0;
    };
    std::vector<Entry> entries_;
    UIControlContentHorizontalAlignment horizontalAlignment_ = UIControlContentHorizontalAlignmentCenter;
    UIControlContentVerticalAlignment verticalAlignment_ = UIControlContentVerticalAlignmentCenter;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
};
