/*
 * Keeps an annotation's view and its callout in step with the map through one callback: a change
 * of image, centre offset or callout view runs placementChanged_, and whoever set it places the
 * view again. Both initialisers call initWithFrame first and then add their own state.
 */
#include "platform/services/map/BMKAnnotationView.h"

void BMKActionPaopaoView::initWithCustomView(const UIViewRef& customView) {
    const CGRect frame = customView ? CGRectMake(0, 0, customView->frame().size.width, customView->frame().size.height)
                                    : CGRectZero;
    initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
    customView_ = customView;
    if (customView) {
        customView->setFrame(frame);
        addSubview(customView);
    }
}

void BMKAnnotationView::initWithAnnotationReuseIdentifier(const BMKAnnotationRef& annotation,
                                                          const std::string& reuseIdentifier) {
    initWithFrame(CGRectMake(0, 0, 20, 20));
    setBackgroundColor(UIColor::clearColor());
    annotation_ = annotation;
    reuseIdentifier_ = reuseIdentifier;
}

void BMKAnnotationView::setImage(const UIImageRef& image) {
    image_ = image;
    layer()->setContents(image);
    layer()->setContentsGravity(kCAGravityResize);
    if (image) {
        const CGPoint c = center();
        setBounds(CGRectMake(0, 0, image->size().width, image->size().height));
        // The centre is put back after the resize, so the view grows evenly about its place; a
        // null image keeps the old size.
        setCenter(c);
    }
    if (placementChanged_) placementChanged_();
}

void BMKAnnotationView::setCenterOffset(CGPoint offset) {
    centerOffset_ = offset;
    if (placementChanged_) placementChanged_();
}

void BMKAnnotationView::setPaopaoView(const BMKActionPaopaoViewRef& view) {
    // Once paopaoView_ names another view, nothing here could take the old callout off the screen.
    if (paopaoView_ && paopaoView_ != view) paopaoView_->removeFromSuperview();
    paopaoView_ = view;
    if (placementChanged_) placementChanged_();
}

void BMKAnnotationView::setSelected(bool selected, bool animated) {
    (void)animated;
    selected_ = selected;
}
