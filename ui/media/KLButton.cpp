/*
 * Builds an icon and a title under a transparent control, and passes taps on that control to a
 * weakly held delegate. The registered builder creates the button and fills its outlets, and
 * loadFromNib picks the button out of the loaded objects. The setters for image, corner radius and
 * font write straight to those outlets, so they are meant for a button that came from the loader.
 */
#include "ui/media/KLButton.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"

KELO_CLASS(KLButton) {}

namespace {

// A 60 x 75 view: the icon (40 x 40) at the top, the title under it, and a clear control over
// both that sends tapButton:.
[[maybe_unused]] const bool kKLButtonNibRegistered = [] {
    platform::registerNib("KLButton", [](const id&, const ValueDictionary&) {
        // The builder makes the button itself and ignores the owner, which is why loadFromNib
        // passes a null one.
        auto button = alloc<KLButton>();
        button->initFromNib(CGRectMake(0, 0, 60, 75));
        button->iconImage = alloc<UIImageView>();
        button->iconImage->initFromNib(CGRectMake(10, 5, 40, 40));
        // (60 - 40) / 2 = 10 centres the icon, and two flexible side margins keep it centred when
        // the width changes.
        button->iconImage->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
        button->titleLabel = alloc<UILabel>();
        button->titleLabel->initFromNib(CGRectMake(0, 50, 60, 20));
        button->titleLabel->setFont(UIFont::systemFontOfSize(12));
        button->titleLabel->setTextAlignment(NSTextAlignmentCenter);
        button->titleLabel->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        auto control = UIButton::buttonWithType(UIButtonTypeCustom);
        control->initFromNib(CGRectMake(0, 0, 60, 75));
        control->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        control->addTarget(button, SEL("tapButton:", &KLButton::tapButton), UIControlEventTouchUpInside);
        button->addSubview(button->iconImage);
        button->addSubview(button->titleLabel);
        // Added last so that it lies above the icon and the title and receives the touches.
        button->addSubview(control);
        return std::vector<id>{button};
    });
    return true;
}();

}  // namespace

std::shared_ptr<KLButton> KLButton::loadFromNib() {
    // Searches by type instead of position; the result is null when no loaded object is a
    // KLButton.
    for (const auto& object : loadNibNamed(NSBundle::mainBundle(), "KLButton", nullptr)) {
        if (auto button = std::dynamic_pointer_cast<KLButton>(object)) return button;
    }
    return nullptr;
}

void KLButton::awakeFromNib() {
    UIView::awakeFromNib();
    if (iconImage) iconImage->setContentMode(UIViewContentModeScaleToFill);
    setBackgroundColor(UIColor::whiteColor());
}

void KLButton::setImageNameAndTitleAndTitleColor(const std::string& name, const std::string& title, const UIColorRef& color) {
    // If either text is empty nothing changes, the colour included.
    if (name.empty() || title.empty()) return;
    // An image bundled with the app wins; only a name that matches none is loaded as a URL.
    if (auto own = UIImage::imageNamed(name)) {
        iconImage->setImage(own);
    } else {
        UIImageView_WebCache::setImageWithURL(iconImage, name);
    }
    titleLabel->setText(title);
    titleLabel->setTextColor(color);
}

void KLButton::setImgCornerRadius(CGFloat radius) {
    imgCornerRadius_ = radius;
    if (radius == 0) return;
    iconImage->layer()->setCornerRadius(radius);
    iconImage->setClipsToBounds(true);
}

void KLButton::setFont(const UIFontRef& font) {
    font_ = font;
    // A null font is remembered, but the label keeps the one it has.
    if (font) titleLabel->setFont(font);
}

void KLButton::setEnable(bool enable) {
    enable_ = enable;
    if (!enable && delegate()) delegate_.reset();
}

void KLButton::tapButton() {
    // Locking the weak delegate keeps it alive until the callback returns.
    if (auto d = delegate()) d->didTapKLButton(self<KLButton>());
}
