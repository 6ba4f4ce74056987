/*
 * Builds a search bar from a background view, a text field and a cancel button, and passes what
 * happens in them on to the bar's delegate. Editing questions and the return key travel through a
 * private field delegate, text changes and cancel taps through control actions; these paths hold
 * the bar weakly and look up its delegate at the time of the event. The text and the keyboard
 * focus live in the field, so the bar's accessors forward to it. `initWithFrame` creates the
 * subviews and has to run before the other methods, which use them without a check. Frames come
 * from `fieldFrame` and colours from `updateLook`, so setters store a value and reapply one of
 * these.
 */
#include "platform/uikit/text/UISearchBar.h"

#include <algorithm>

#include "platform/graphics/UIGraphics.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"

namespace {

constexpr double kSearchBarFieldInset = 8;
constexpr double kSearchBarCancelWidth = 52;

// The magnifier left of the text.
UIImageRef searchBarMagnifier() {
    // Drawn on the first call and kept, so later bars share the same image.
    static UIImageRef image;
    if (image) return image;
    // Not opaque, so the area around the glass stays transparent; 14 points at scale 2 make 28
    // pixels a side.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(14, 14), false, 2);
    auto c = UIGraphicsGetCurrentContext();
    CGContextSetStrokeColorWithColor(c, UIColor::colorWithWhite(0.56, 1)->CGColor());
    CGContextSetLineWidth(c, 1.5);
    CGContextStrokeEllipseInRect(c, CGRectMake(1, 1, 9, 9));
    CGContextSetLineCap(c, kCGLineCapRound);
    // The circle has its centre at 5.5 and a radius of 4.5, so its rim at 45 degrees lies at about
    // 5.5 + 4.5 × 0.707 = 8.7. The handle starts there and joins the ring without a gap.
    CGContextMoveToPoint(c, 8.7, 8.7);
    CGContextAddLineToPoint(c, 12.5, 12.5);
    CGContextStrokePath(c);
    image = UIGraphicsGetImageFromCurrentImageContext();
    // Ends the context begun above, and only after the image has been taken from it.
    UIGraphicsEndImageContext();
    return image;
}

}  // namespace

// The field's delegate: the field's editing told as the bar's.
class UISearchBar::FieldDelegate : public UITextFieldDelegate {
public:
    // Weak because the bar owns this object through `fieldDelegate_`; a strong pointer back would
    // keep both alive for good.
    std::weak_ptr<UISearchBar> bar;
    // Without a bar or a delegate the result is nullopt, meaning no answer, which differs from an
    // explicit refusal.
    std::optional<bool> textFieldShouldBeginEditing(const UITextFieldRef&) override {
        auto b = bar.lock();
        auto d = b ? b->delegate() : nullptr;
        return d ? d->searchBarShouldBeginEditing(b) : std::nullopt;
    }
    void textFieldDidBeginEditing(const UITextFieldRef&) override {
        auto b = bar.lock();
        // The locked `b` keeps the bar alive for the whole call, even if the delegate drops its
        // last other reference.
        if (auto d = b ? b->delegate() : nullptr) d->searchBarTextDidBeginEditing(b);
    }
    std::optional<bool> textFieldShouldEndEditing(const UITextFieldRef&) override {
        auto b = bar.lock();
        auto d = b ? b->delegate() : nullptr;
        return d ? d->searchBarShouldEndEditing(b) : std::nullopt;
    }
    void textFieldDidEndEditing(const UITextFieldRef&) override {
        auto b = bar.lock();
        if (auto d = b ? b->delegate() : nullptr) d->searchBarTextDidEndEditing(b);
    }
    std::optional<bool> textFieldShouldReturn(const UITextFieldRef&) override {
        auto b = bar.lock();
        if (auto d = b ? b->delegate() : nullptr) d->searchBarSearchButtonClicked(b);
        // Returned whether or not a delegate heard the key, so the outcome does not depend on one
        // being set.
        return false;
    }
};

UISearchBar::UISearchBar() = default;
UISearchBar::~UISearchBar() = default;

// Creates the background first and the button last, so that the field and the button lie above the
// background.
void UISearchBar::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    auto me = self<UISearchBar>();
    background_ = alloc<UIView>();
    background_->initWithFrame(bounds());
    // The background is decoration and should not take touches.
    background_->setUserInteractionEnabled(false);
    addSubview(background_);
    field_ = alloc<UITextField>();
    field_->initWithFrame(fieldFrame(false));
    field_->setBackgroundColor(UIColor::colorWithRed(0.9, 0.9, 0.92, 1));
    field_->layer()->setCornerRadius(5);
    field_->setFont(UIFont::systemFontOfSize(14));
    field_->setReturnKeyType(UIReturnKeySearch);
    field_->setClearButtonMode(UITextFieldViewModeWhileEditing);
    auto magnifier = alloc<UIImageView>();
    magnifier->initWithImage(searchBarMagnifier());
    magnifier->setContentMode(UIViewContentModeCenter);
    magnifier->setFrame(CGRectMake(0, 0, 26, 20));
    field_->setLeftView(magnifier);
    field_->setLeftViewMode(UITextFieldViewModeAlways);
    fieldDelegate_ = std::make_shared<FieldDelegate>();
    fieldDelegate_->bar = me;
    field_->setDelegate(fieldDelegate_);
    // The bar owns the field and the button, and these keep the actions. Capturing a strong
    // pointer in them would form a cycle.
    std::weak_ptr<UISearchBar> weak = me;
    field_->addAction(
        [weak](const std::shared_ptr<UIControl>&, const UIEventRef&) {
            auto b = weak.lock();
            if (auto d = b ? b->delegate() : nullptr) d->searchBarTextDidChange(b, b->text());
        },
        UIControlEventEditingChanged);
    addSubview(field_);
    cancelButton_ = UIButton::buttonWithType(UIButtonTypeSystem);
    cancelButton_->setTitle(cancelTitle_, UIControlStateNormal);
    cancelButton_->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    // Matches the initial `showsCancel_` of false. Alpha starts at 0 as well, so the first
    // animated showing has something to fade in from.
    cancelButton_->setHidden(true);
    cancelButton_->setAlpha(0);
    cancelButton_->addAction(
        [weak](const std::shared_ptr<UIControl>&, const UIEventRef&) {
            auto b = weak.lock();
            if (auto d = b ? b->delegate() : nullptr) d->searchBarCancelButtonClicked(b);
        },
        UIControlEventTouchUpInside);
    addSubview(cancelButton_);
    // Comes last because it writes to both the background and the field, which must exist by now.
    updateLook();
}

// The field is at most 28 high and centred vertically. In a 320 × 44 bar it is 28 high at y = 8
// and 320 - 8 - 8 = 304 wide; with the cancel button the right margin is 52 + 4 = 56 and the width
// 256. It then ends at 264, 4 points before the button at 268. The lower bounds of 0 keep a very
// small bar from giving negative sizes.
CGRect UISearchBar::fieldFrame(bool withCancel) const {
    const CGRect b = bounds();
    const double height = std::min(28.0, std::max(0.0, b.size.height - 2 * kSearchBarFieldInset));
    const double right = withCancel ? kSearchBarCancelWidth + 4 : kSearchBarFieldInset;
    return CGRectMake(kSearchBarFieldInset, (b.size.height - height) / 2,
                      std::max(0.0, b.size.width - kSearchBarFieldInset - right), height);
}

// Works from `showsCancel_`, which `setShowsCancelButton` updates before it moves anything, so a
// layout pass during the animation arrives at the same field frame. The button gets its place even
// while hidden.
void UISearchBar::layoutSubviews() {
    UIView::layoutSubviews();
    background_->setFrame(bounds());
    field_->setFrame(fieldFrame(showsCancel_));
    const CGRect b = bounds();
    cancelButton_->setFrame(CGRectMake(b.size.width - kSearchBarCancelWidth, 0, kSearchBarCancelWidth, b.size.height));
}

// A background image wins over style and tint. Without one, the minimal style is clear and ignores
// the bar tint, and the other styles use the tint or, if it is null, a light grey.
void UISearchBar::updateLook() {
    if (backgroundImage_) {
        background_->layer()->setContents(backgroundImage_);
        background_->setBackgroundColor(UIColor::clearColor());
    } else {
        // Removes an image set earlier, which would otherwise remain in the layer along with the
        // colour.
        background_->layer()->setContents(nullptr);
        if (style_ == UISearchBarStyleMinimal) background_->setBackgroundColor(UIColor::clearColor());
        else background_->setBackgroundColor(barTint_ ? barTint_ : UIColor::colorWithRed(0.79, 0.79, 0.81, 1));
    }
    field_->setBackgroundColor(style_ == UISearchBarStyleMinimal ? UIColor::colorWithRed(0.56, 0.56, 0.58, 0.12)
                                                                 : UIColor::whiteColor());
}

void UISearchBar::setSearchBarStyle(UISearchBarStyle style) {
    style_ = style;
    updateLook();
}

void UISearchBar::setBarTintColor(UIColorRef color) {
    barTint_ = std::move(color);
    updateLook();
}

// A null image brings back the colour chosen by style and tint.
void UISearchBar::setBackgroundImage(const UIImageRef& image) {
    backgroundImage_ = image;
    updateLook();
}

std::string UISearchBar::text() const { return field_->text(); }
void UISearchBar::setText(const std::string& text) { field_->setText(text); }
const std::string& UISearchBar::placeholder() const { return field_->placeholder(); }
void UISearchBar::setPlaceholder(const std::string& placeholder) { field_->setPlaceholder(placeholder); }

// Keeps its own copy for the getter. The button's width is a constant and does not grow with a
// longer title.
void UISearchBar::setCancelButtonTitle(const std::string& title) {
    cancelTitle_ = title;
    cancelButton_->setTitle(title, UIControlStateNormal);
}

void UISearchBar::setShowsCancelButton(bool shows, bool animated) {
    // A repeated call with the same value neither restarts the animation nor touches the button.
    if (shows == showsCancel_) return;
    // Set before anything moves, because `layoutSubviews` and the completion below both read it.
    showsCancel_ = shows;
    // Shown before the fade, since a hidden view would not be seen at any alpha. Hiding has to
    // wait for the completion for the same reason.
    if (shows) cancelButton_->setHidden(false);
    auto change = [this, shows] {
        field_->setFrame(fieldFrame(shows));
        cancelButton_->setAlpha(shows ? 1 : 0);
    };
    std::weak_ptr<UISearchBar> weak = self<UISearchBar>();
    auto done = [weak](bool) {
        auto b = weak.lock();
        // Reads the current flag, not the `shows` of this call. If the button is shown again
        // before a hiding animation completes, that older completion finds true and leaves the
        // button visible.
        if (b && !b->showsCancel_) b->cancelButton_->setHidden(true);
    };
    if (animated) {
        UIView::animateWithDuration(0.25, change, done);
    } else {
        // Takes the same two steps at once, so both ways end in the same state.
        change();
        done(true);
    }
}

void UISearchBar::tintColorDidChange() {
    UIView::tintColorDidChange();
    // Hands the bar's new tint on to the button, whose title would otherwise not be told by this
    // method.
    cancelButton_->setTintColor(tintColor());
}

bool UISearchBar::becomeFirstResponder() { return field_->becomeFirstResponder(); }
bool UISearchBar::resignFirstResponder() { return field_->resignFirstResponder(); }
// Asks the field, because that is where `becomeFirstResponder` sends the focus.
bool UISearchBar::isEditing() const { return field_->isFirstResponder(); }
