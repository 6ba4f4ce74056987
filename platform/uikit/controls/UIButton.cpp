/*
 * Shows a title, image and background chosen by control state, and lays them out. A per-state
 * setter stores its value and calls updateContent, which looks up the current state's values and
 * pushes them into the subviews; state and tint changes go through the same refresh. Frames come
 * later, in layoutSubviews: placeParts puts image and title side by side in the content rect, then
 * shifted moves each by its own insets. The label and image view are made on first use, the
 * background view only once there is a background to show.
 */
#include "platform/uikit/controls/UIButton.h"

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/uikit/controls/UIAppearance.h"

KELO_CLASS(UIButton) {}

UIButton::UIButton() {
    static const bool registered = [] {
        UIView::registerNonDrawingClass(typeid(UIButton));
        return true;
    }();
    (void)registered;
}

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type) {
    auto button = alloc<UIButton>();
    // The type goes in before initWithFrame, whose updateContent already reads it to pick the
    // title colour and alpha.
    button->type_ = type;
    button->initWithFrame(CGRectZero);
    return button;
}

void UIButton::initWithFrame(const CGRect& frame) {
    UIControl::initWithFrame(frame);
    titleLabel();
    imageView();
    updateContent();
}

template <class T>
T UIButton::lookup(const PerState<T>& values, UIControlState state) {
    // A null stored for the state counts as missing, so setting null brings the normal value back.
    // States are matched whole: selected and highlighted together (4 | 1 = 5) use an entry for 5
    // or the normal one, not the one for selected.
    if (auto it = values.find(state); it != values.end() && it->second) return it->second;
    if (auto it = values.find(UIControlStateNormal); it != values.end()) return it->second;
    return T();
}

// Titles fall back when missing, not when empty: an empty title for a state is a title.
std::string UIButton::titleForState(UIControlState state) const {
    if (auto it = titles_.find(state); it != titles_.end()) return it->second;
    if (auto it = titles_.find(UIControlStateNormal); it != titles_.end()) return it->second;
    return {};
}

UIColorRef UIButton::titleColorForState(UIControlState state) const {
    // This lookup already falls back to the normal colour, so once that is set a system button
    // shows it when disabled too, and neither the grey nor the tint below is reached.
    if (auto c = lookup(titleColors_, state)) return c;
    if (type_ == UIButtonTypeSystem) {
        if (state & UIControlStateDisabled) return UIColor::colorWithWhite(0.5, 0.5);
        return tintColor();
    }
    return UIColor::whiteColor();
}

UIColorRef UIButton::titleShadowColorForState(UIControlState state) const { return lookup(titleShadowColors_, state); }
UIImageRef UIButton::imageForState(UIControlState state) const { return lookup(images_, state); }
UIImageRef UIButton::backgroundImageForState(UIControlState state) const { return lookup(backgroundImages_, state); }

NSAttributedStringRef UIButton::attributedTitleForState(UIControlState state) const {
    return lookup(attributedTitles_, state);
}

template <class T>
void UIButton::setForState(PerState<T>& values, T value, UIControlState state) {
    values[state] = std::move(value);
    updateContent();
}

void UIButton::setTitle(const std::string& title, UIControlState state) { setForState(titles_, title, state); }
void UIButton::setTitleColor(UIColorRef color, UIControlState state) {
    // The name must match the rule's property, "titleColor.0" for the normal state. When a rule is
    // what calls this setter the note is ignored, so the colour does not pass for the button's own
    // choice.
    platform::noteAppearancePropertySet(*this, "titleColor." + std::to_string(state));
    setForState(titleColors_, color, state);
}
void UIButton::setTitleShadowColor(UIColorRef color, UIControlState state) {
    platform::noteAppearancePropertySet(*this, "titleShadowColor." + std::to_string(state));
    setForState(titleShadowColors_, color, state);
}
void UIButton::setImage(UIImageRef image, UIControlState state) { setForState(images_, image, state); }
void UIButton::setBackgroundImage(UIImageRef image, UIControlState state) {
    setForState(backgroundImages_, image, state);
}
void UIButton::setAttributedTitle(NSAttributedStringRef title, UIControlState state) {
    // The copy keeps later edits to a caller's mutable string from reaching the button.
    setForState(attributedTitles_, title ? title->copy() : nullptr, state);
}

const std::shared_ptr<UILabel>& UIButton::titleLabel() const {
    if (!titleLabel_) {
        // The field is assigned before addSubview, so a call back into this getter from there
        // finds the label instead of making a second one.
        titleLabel_ = alloc<UILabel>();
        titleLabel_->initWithFrame(CGRectZero);
        titleLabel_->setFont(UIFont::systemFontOfSize(15));
        titleLabel_->setLineBreakMode(NSLineBreakByTruncatingMiddle);
        const_cast<UIButton*>(this)->addSubview(titleLabel_);
    }
    return titleLabel_;
}

const std::shared_ptr<UIImageView>& UIButton::imageView() const {
    if (!imageView_) {
        imageView_ = alloc<UIImageView>();
        imageView_->initWithFrame(CGRectZero);
        imageView_->setContentMode(UIViewContentModeCenter);
        const_cast<UIButton*>(this)->addSubview(imageView_);
    }
    return imageView_;
}

namespace {

// The image as a custom button shows it pressed (darkened) or disabled (faded).
UIImageRef adjustedImage(const UIImageRef& image, bool pressed) {
    // The image must not be null; shownImage checks before calling. Drawing at the image's own
    // scale in a non-opaque context keeps its sharpness and its transparent parts.
    const CGRect r{CGPointZero, image->size()};
    UIGraphicsBeginImageContextWithOptions(r.size, false, image->scale());
    if (pressed) {
        image->drawInRect(r);
        auto context = UIGraphicsGetCurrentContext();
        // Source-atop paints only where the image already has coverage, so clear corners stay
        // clear. Black at one third leaves two thirds of each colour: 0.9 becomes 0.6.
        CGContextSetBlendMode(context, kCGBlendModeSourceAtop);
        CGContextSetFillColorWithColor(context, UIColor::colorWithWhite(0, 1.0 / 3)->CGColor());
        CGContextFillRect(context, r);
    } else {
        image->drawInRect(r, kCGBlendModeNormal, 0.5);
    }
    auto out = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return out ? out : image;
}

}  // namespace

UIImageRef UIButton::shownImage(const PerState<UIImageRef>& images) const {
    auto image = lookup(images, state());
    if (!image) return nullptr;
    // An image set for the state itself is shown as it is.
    if (images.contains(state())) return image;
    if (isHighlighted() && adjustsImageWhenHighlighted_ && type_ == UIButtonTypeCustom) return adjustedImage(image, true);
    if (!isEnabled() && adjustsImageWhenDisabled_) return adjustedImage(image, false);
    return image;
}

void UIButton::updateContent() {
    const auto& label = titleLabel();
    // An attributed title takes precedence over the plain one, and the plain colours are then not
    // pushed to the label.
    if (auto attributed = currentAttributedTitle()) {
        label->setAttributedText(attributed);
    } else {
        label->setText(currentTitle());
        label->setTextColor(currentTitleColor());
        label->setShadowColor(currentTitleShadowColor());
    }
    // Read back from the label, so one test serves both kinds of title.
    label->setHidden(label->text().empty());
    // System buttons dim their title while pressed.
    label->setAlpha(type_ == UIButtonTypeSystem && isHighlighted() ? 0.2 : 1);
    imageView()->setImage(shownImage(images_));
    imageView_->setHidden(!currentImage());
    if (auto background = shownImage(backgroundImages_)) {
        // Made at the first background and inserted at index 0, beneath the label and image. A
        // state without a background only hides it, ready for reuse.
        if (!backgroundView_) {
            backgroundView_ = alloc<UIImageView>();
            backgroundView_->initWithFrame(CGRectZero);
            insertSubviewAtIndex(backgroundView_, 0);
        }
        backgroundView_->setImage(background);
        backgroundView_->setHidden(false);
    } else if (backgroundView_) {
        backgroundView_->setHidden(true);
    }
    // States may differ in title and image, so a mere state change can alter the fitting size as
    // well as the frames.
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void UIButton::stateDidChange() { updateContent(); }

void UIButton::setAdjustsImageWhenHighlighted(bool on) {
    adjustsImageWhenHighlighted_ = on;
    updateContent();
}

void UIButton::setAdjustsImageWhenDisabled(bool on) {
    adjustsImageWhenDisabled_ = on;
    updateContent();
}
void UIButton::tintColorDidChange() { updateContent(); }

void UIButton::setContentEdgeInsets(const UIEdgeInsets& insets) {
    contentEdgeInsets_ = insets;
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void UIButton::setTitleEdgeInsets(const UIEdgeInsets& insets) {
    // Unlike the content insets, these do not enter sizeThatFits, so a new layout is enough and
    // the intrinsic size stands.
    titleEdgeInsets_ = insets;
    setNeedsLayout();
}

void UIButton::setImageEdgeInsets(const UIEdgeInsets& insets) {
    imageEdgeInsets_ = insets;
    setNeedsLayout();
}

CGSize UIButton::titleSize(CGFloat wrapWidth) const {
    // Uses the field, not the getter, so measuring does not create the label; without one the
    // title takes no room.
    const auto& label = titleLabel_;
    if (!label || label->text().empty()) return CGSizeZero;
    // A title of several lines wraps at the room it has.
    const bool wraps = label->numberOfLines() != 1 && wrapWidth > 0;
    return label->sizeThatFits(CGSizeMake(wraps ? wrapWidth : 0, 0));
}

CGSize UIButton::imageSize() const {
    auto image = currentImage();
    return image ? image->size() : CGSizeZero;
}

CGRect UIButton::backgroundRectForBounds(const CGRect& bounds) const { return bounds; }

CGRect UIButton::contentRectForBounds(const CGRect& bounds) const {
    return UIEdgeInsetsInsetRect(bounds, contentEdgeInsets_);
}

void UIButton::placeParts(const CGRect& content, CGRect* imageRect, CGRect* titleRect) const {
    // An image larger than the content is shown in the content's size (its image view's
    // content mode says how): it never runs past the button.
    CGSize image = imageSize();
    image.width = std::min(image.width, std::max<CGFloat>(0, content.size.width));
    image.height = std::min(image.height, std::max<CGFloat>(0, content.size.height));
    // The title's room is the content less the image, widened (or narrowed) by its own
    // insets: a title moved under the image by a negative inset keeps its full width.
    const CGFloat room =
        std::max<CGFloat>(0, content.size.width - titleEdgeInsets_.left - titleEdgeInsets_.right - image.width);
    // With content 100 wide, an image of 20 and no title insets, room is 80. A title 50 wide makes
    // total 70, so centred x is 15: image at 15, title at 35. A left title inset of -20 would
    // raise room to 100.
    CGSize title = titleSize(room);
    // A label that does not wrap can ask for more than the room; the cap keeps the pair within it
    // and leaves the label to truncate.
    title.width = std::min(title.width, room);
    const CGFloat total = image.width + title.width;
    CGFloat x = content.origin.x;
    switch (contentHorizontalAlignment()) {
        case UIControlContentHorizontalAlignmentCenter:
        case UIControlContentHorizontalAlignmentFill: x += (content.size.width - total) / 2; break;
        case UIControlContentHorizontalAlignmentLeft: break;
        case UIControlContentHorizontalAlignmentRight: x += content.size.width - total; break;
    }
    auto y = [&](CGFloat height) {
        switch (contentVerticalAlignment()) {
            case UIControlContentVerticalAlignmentTop: return content.origin.y;
            case UIControlContentVerticalAlignmentBottom: return content.origin.y + content.size.height - height;
            case UIControlContentVerticalAlignmentFill:
            case UIControlContentVerticalAlignmentCenter:
            default: return content.origin.y + (content.size.height - height) / 2;
        }
    };
    // The title takes the whole content width, not room, because shiftAxis subtracts the insets
    // afterwards. Content of 100 with insets of 10 and 10 gives 100 here and 80 there; starting
    // from room would take them off twice.
    if (contentHorizontalAlignment() == UIControlContentHorizontalAlignmentFill && image.width == 0) {
        title.width = content.size.width;
        x = content.origin.x;
    }
    // Vertical fill stretches only the title; the image keeps its height and is centred by the
    // lambda above.
    const CGFloat titleHeight =
        contentVerticalAlignment() == UIControlContentVerticalAlignmentFill ? content.size.height : title.height;
    *imageRect = CGRectMake(x, y(image.height), image.width, image.height);
    *titleRect = CGRectMake(x + image.width, y(titleHeight), title.width, titleHeight);
}

namespace {

enum class Placement { Start, End, Fill, Centre };

// Moves one axis of a part by the insets at its two ends, as its alignment reads them.
void shiftAxis(CGFloat& origin, CGFloat& length, CGFloat startInset, CGFloat endInset, Placement placement) {
    switch (placement) {
        case Placement::Start: origin += startInset; break;
        case Placement::End: origin -= endInset; break;
        case Placement::Fill:
            origin += startInset;
            length = std::max<CGFloat>(0, length - startInset - endInset);
            break;
        // Half the difference is how far the middle of an area moves when its ends are inset. In
        // the example of image 20 and title 50 in 100, the title's middle is at 60; a left inset
        // of -20 moves it by -10 to 50. An image right inset of -50 moves the image's middle from
        // 25 to 50, stacking the two on one centre line.
        case Placement::Centre: origin += (startInset - endInset) / 2; break;
    }
}

CGRect shifted(CGRect r, const UIEdgeInsets& i, UIControlContentHorizontalAlignment h,
               UIControlContentVerticalAlignment v) {
    auto placement = [](int alignment) {
        // Both alignment enums read Centre, Start (left/top), End (right/bottom), Fill.
        static const Placement byValue[] = {Placement::Centre, Placement::Start, Placement::End, Placement::Fill};
        // The mask keeps the index within the four entries.
        return byValue[alignment & 3];
    };
    shiftAxis(r.origin.x, r.size.width, i.left, i.right, placement(h));
    shiftAxis(r.origin.y, r.size.height, i.top, i.bottom, placement(v));
    return r;
}

}  // namespace

CGRect UIButton::titleRectForContentRect(const CGRect& contentRect) const {
    CGRect image, title;
    // Both rects are computed though one is used: the title's place depends on the image's width.
    // The image's insets play no part, so moving the image leaves the title where it is.
    placeParts(contentRect, &image, &title);
    return shifted(title, titleEdgeInsets_, contentHorizontalAlignment(), contentVerticalAlignment());
}

CGRect UIButton::imageRectForContentRect(const CGRect& contentRect) const {
    CGRect image, title;
    placeParts(contentRect, &image, &title);
    return shifted(image, imageEdgeInsets_, contentHorizontalAlignment(), contentVerticalAlignment());
}

CGSize UIButton::sizeThatFits(CGSize) const {
    const CGSize image = imageSize();
    // Measured unwrapped, since the size passed in is ignored. An image of 20 x 20, a title of 50
    // x 18 and content insets of 5 on each side give 80 x 30.
    const CGSize title = titleSize(0);
    return {image.width + title.width + contentEdgeInsets_.left + contentEdgeInsets_.right,
            std::max(image.height, title.height) + contentEdgeInsets_.top + contentEdgeInsets_.bottom};
}

CGSize UIButton::intrinsicContentSize() const { return sizeThatFits(CGSizeZero); }

void UIButton::layoutSubviews() {
    const CGRect b = bounds();
    // The rect methods are virtual and called from here, so a subclass can move a part by
    // overriding one of them without replacing the layout.
    const CGRect content = contentRectForBounds(b);
    if (backgroundView_) {
        backgroundView_->setFrame(backgroundRectForBounds(b));
        // Repeated at each layout, so a subview inserted at the bottom since the last one does not
        // stay behind the background.
        sendSubviewToBack(backgroundView_);
    }
    imageView()->setFrame(imageRectForContentRect(content));
    titleLabel()->setFrame(titleRectForContentRect(content));
}

bool UIButton::pointInside(CGPoint point, const UIEventRef& event) {
    // Without insets, or while disabled or hidden, the usual test decides. Otherwise bounds of 40
    // x 40 with insets of -10 become a 60 x 60 area starting at (-10, -10), so a touch at (-5, 20)
    // counts.
    if (hitTestEdgeInsets_ == UIEdgeInsetsZero || !isEnabled() || isHidden()) return UIControl::pointInside(point, event);
    return CGRectContainsPoint(UIEdgeInsetsInsetRect(bounds(), hitTestEdgeInsets_), point);
}
