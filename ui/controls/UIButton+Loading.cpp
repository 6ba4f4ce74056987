/*
 * Swaps a button's title and image for a spinner and back again, keeping all state as associated
 * objects on the button. showLoading begins with stopLoading, saves what the button shows, builds
 * the container and clears the title and image last. The container's entry doubles as the loading
 * flag: stopLoading restores nothing without it.
 */
#include "ui/controls/UIButton+Loading.h"

#include "platform/foundation/base/AssociatedObjects.h"
#include "platform/uikit/controls/UIButton.h"
#include "ui/overlays/KLActivityIndicatorView.h"

namespace UIButton_Loading {

std::shared_ptr<UIView> loadingView(const std::shared_ptr<UIButton>& button) {
    return platform::associated(button).get(kButtonLoadingViewKey).object<UIView>();
}

void showLoading(const std::shared_ptr<UIButton>& button, const std::optional<std::string>& text) {
    if (!button) return;
    // Must come before the title and image are read, since a loading button has neither. It also
    // allows touches, so they are turned off after it.
    stopLoading(button);
    button->setUserInteractionEnabled(false);

    const UIColorRef titleColor = button->titleColorForState(UIControlStateNormal);
    const std::string title = button->titleForState(UIControlStateNormal);
    const UIImageRef image = button->imageForState(UIControlStateNormal);
    ValueDictionary cache;
    if (!title.empty()) cache.set("title", Value(title));
    if (image) cache.set("image", Value(image));
    platform::associated(button).set(kButtonLoadingCacheKey, Value(std::move(cache)));

    // Measured while the title is still set; its height becomes the spinner's side.
    button->titleLabel()->sizeToFit();
    const CGFloat h = button->titleLabel()->frame().size.height;
    auto container = alloc<UIView>();
    container->initWithFrame(CGRectZero);
    auto spinner = alloc<KLActivityIndicatorView>();
    spinner->initWithIndicatorColorAndSize(titleColor, CGSizeMake(h, h));
    container->addSubview(spinner);
    spinner->startAnimation();

    CGFloat w = spinner->frame().size.width;
    if (text) {
        auto label = alloc<UILabel>();
        label->initWithFrame(CGRectMake(w + 5, 0, button->bounds().size.width, button->bounds().size.height));
        label->setText(*text);
        label->setTextColor(titleColor);
        container->addSubview(label);
        label->sizeToFit();
        // Only the vertical centre counts; x is set again just below.
        label->setCenter(CGPointMake(label->center().x, spinner->frame().size.height / 2));
        CGRect frame = label->frame();
        frame.origin.x = CGRectGetMaxX(spinner->frame()) + 5;
        label->setFrame(frame);
        // An 18-point spinner and 50-point text give 18 + 50 + 5 = 73.
        w += frame.size.width + 5;
    }
    container->setFrame(CGRectMake(spinner->bounds().origin.x, spinner->bounds().origin.y, w, spinner->frame().size.height));
    button->addSubview(container);
    container->setCenter(CGPointMake(CGRectGetMidX(button->bounds()), CGRectGetMidY(button->bounds())));
    platform::associated(button).set(kButtonLoadingViewKey, Value(container));

    button->setTitle("", UIControlStateNormal);
    button->setImage(nullptr, UIControlStateNormal);
}

void stopLoading(const std::shared_ptr<UIButton>& button) {
    if (!button) return;
    // Comes before the early return, so a button without a spinner gets its touches back too.
    button->setUserInteractionEnabled(true);
    auto container = loadingView(button);
    if (!container) return;
    container->removeFromSuperview();
    platform::associated(button).remove(kButtonLoadingViewKey);
    const Value cache = platform::associated(button).get(kButtonLoadingCacheKey);
    if (const ValueDictionary* saved = cache.dictionary()) {
        // Without a saved title the button keeps the empty one from showLoading.
        if (const std::string* title = (*saved)["title"].string()) button->setTitle(*title, UIControlStateNormal);
        if (auto image = (*saved)["image"].object<UIImage>()) button->setImage(image, UIControlStateNormal);
        platform::associated(button).remove(kButtonLoadingCacheKey);
    }
}

}  // namespace UIButton_Loading
