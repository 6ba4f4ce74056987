/*
 * Puts a box with a spinner in the middle of a view and remembers it as an associated object of
 * that view. Each way of showing goes through showLoadingTouchEnable, which first takes away an
 * earlier box; the message variant then enlarges the new box and adds a label. The spinner is
 * found again by its tag.
 */
#include "ui/UIView+Loading.h"

#include "platform/foundation/base/AssociatedObjects.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/overlays/KLActivityIndicatorView.h"

namespace UIView_Loading {

namespace {

// Not the button spinner's key: a button may carry both, and neither must find the other's.
constexpr const char* kViewLoadingKey = "__VIEW_LOADING_VIEW";
constexpr CGFloat kViewLoadingBoxSide = 60;

// The cast gives null if the tagged view is missing or of another type.
std::shared_ptr<KLActivityIndicatorView> viewLoadingSpinner(const UIViewRef& box) {
    return std::dynamic_pointer_cast<KLActivityIndicatorView>(box->viewWithTag(kLoadingSpinnerTag));
}

}  // namespace

UIViewRef loadingView(const UIViewRef& view) { return platform::associated(view).get(kViewLoadingKey).object<UIView>(); }

void showLoadingTouchEnable(const UIViewRef& view, bool touchEnabled) {
    if (!view) return;
    // Has to come before the touch setting below: hideLoading turns touches on and would undo a
    // request to keep them off.
    hideLoading(view);
    view->setUserInteractionEnabled(touchEnabled);
    auto box = alloc<UIView>();
    box->initWithFrame(CGRectMake(0, 0, kViewLoadingBoxSide, kViewLoadingBoxSide));
    box->layer()->setCornerRadius(4);
    box->setCenter(CGPointMake(CGRectGetMidX(view->bounds()), CGRectGetMidY(view->bounds())));
    view->addSubview(box);
    view->bringSubviewToFront(box);
    auto spinner = alloc<KLActivityIndicatorView>();
    spinner->initWithIndicatorColorAndSize(UIColor::colorWithRed(1, 139.0 / 255, 15.0 / 255, 1), CGSizeMake(40, 40));
    spinner->setTag(kLoadingSpinnerTag);
    box->addSubview(spinner);
    spinner->setCenter(CGPointMake(kViewLoadingBoxSide / 2, kViewLoadingBoxSide / 2));
    spinner->startAnimation();
    platform::associated(view).set(kViewLoadingKey, Value(box));
}

void showLoading(const UIViewRef& view) { showLoadingTouchEnable(view, false); }

void showLoading(const UIViewRef& view, const std::string& message) {
    showLoading(view);
    // An empty message leaves the plain box as it is.
    if (message.empty()) return;
    auto box = loadingView(view);
    if (!box) return;
    auto spinner = viewLoadingSpinner(box);
    box->setBackgroundColor(UIColor::colorWithWhite(0.1, 0.65));
    auto label = alloc<UILabel>();
    // The starting width of 100 is what sizeToFit wraps the text to; as 0 lines means no limit, a
    // long message grows downwards.
    label->initWithFrame(CGRectMake(0, 0, kViewLoadingBoxSide + 40, 20));
    label->setBackgroundColor(UIColor::clearColor());
    label->setNumberOfLines(0);
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setFont(UIFont::systemFontOfSize(16));
    label->setTextColor(UIColor::whiteColor());
    label->setText(message);
    label->sizeToFit();
    box->addSubview(label);
    const CGSize text = label->frame().size;
    const CGFloat spinnerHeight = spinner ? spinner->frame().size.height : 0;
    // For a text of 80 x 20 and a spinner 40 high the box is 110 x 95: 15 above the spinner, 5
    // between the two, 15 below the text.
    box->setBounds(CGRectMake(0, 0, text.width + 30, text.height + spinnerHeight + 35));
    box->setCenter(CGPointMake(CGRectGetMidX(view->bounds()), CGRectGetMidY(view->bounds())));
    const CGFloat width = box->bounds().size.width;
    // The spinner was centred for the 60-point box, so it has to move with the new width.
    if (spinner) spinner->setCenter(CGPointMake(width / 2, 15 + spinnerHeight / 2));
    label->setFrame(CGRectMake((width - text.width) / 2, 15 + spinnerHeight + 5, text.width, text.height));
}

void hideLoading(const UIViewRef& view) {
    if (!view) return;
    view->setUserInteractionEnabled(true);
    if (auto box = loadingView(view)) {
        box->removeFromSuperview();
        // Without the entry loadingView finds no box, so the next showing starts afresh.
        platform::associated(view).remove(kViewLoadingKey);
    }
}

}  // namespace UIView_Loading
