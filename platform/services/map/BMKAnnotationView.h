#pragma once
// The view of an annotation: a real subview of the map's annotation container, placed so that
// its centre (plus centerOffset) stands on the annotation's coordinate, hit-testable, in the
// container's z-order (subviews may be exchanged). Its image fills it; setting one sizes the
// view to it. A selected view that canShowCallout shows its paopaoView above it.

#include <memory>
#include <string>

#include "platform/graphics/UIImage.h"
#include "platform/services/map/BMKAnnotation.h"
#include "platform/uikit/view/UIView.h"

// A callout made from a custom view: as large as that view, which it holds.
class BMKActionPaopaoView : public UIView {
public:
    void initWithCustomView(const UIViewRef& customView);
    const UIViewRef& customView() const { return customView_; }

private:
    UIViewRef customView_;
};
using BMKActionPaopaoViewRef = std::shared_ptr<BMKActionPaopaoView>;

class BMKAnnotationView : public UIView {
public:
    // The SDK's initialiser (subclasses build their content after calling it).
    virtual void initWithAnnotationReuseIdentifier(const BMKAnnotationRef& annotation, const std::string& reuseIdentifier);

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    BMKAnnotationRef annotation() const { return annotation_.lock(); }
    void setAnnotation(const BMKAnnotationRef& annotation) { annotation_ = annotation; }

    const UIImageRef& image() const { return image_; }
    virtual void setImage(const UIImageRef& image);
    CGPoint centerOffset() const { return centerOffset_; }
    void setCenterOffset(CGPoint offset);
    CGPoint calloutOffset() const { return calloutOffset_; }
    void setCalloutOffset(CGPoint offset) { calloutOffset_ = offset; }

    const BMKActionPaopaoViewRef& paopaoView() const { return paopaoView_; }
    void setPaopaoView(const BMKActionPaopaoViewRef& view);
    bool canShowCallout() const { return canShowCallout_; }
    void setCanShowCallout(bool on) { canShowCallout_ = on; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { setSelected(selected, false); }
    virtual void setSelected(bool selected, bool animated);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    // Called when the map hands the view out again for another annotation.
    virtual void prepareForReuse() {}

    // For the map: where the view stands (set by it) and whom to tell of a change of offset.
    void setPlacementChanged(std::function<void()> changed) { placementChanged_ = std::move(changed); }

private:
    std::string reuseIdentifier_;
    std::weak_ptr<BMKAnnotation> annotation_;
    UIImageRef image_;
    CGPoint centerOffset_{0, 0};
    CGPoint calloutOffset_{0, 0};
    BMKActionPaopaoViewRef paopaoView_;
    bool canShowCallout_ = false;
    bool selected_ = false;
    bool enabled_ = true;
    std::function<void()> placementChanged_;
};
using BMKAnnotationViewRef = std::shared_ptr<BMKAnnotationView>;
