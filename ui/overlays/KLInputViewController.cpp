/*
 * Moves a text bar with the keyboard and takes it off screen when editing ends. Presenting loads
 * the view, puts it under the bottom edge, subscribes to keyboard frame changes and then focuses
 * the text view. From there each keyboard notification moves the bar, and each text change updates
 * placeholder, count and height. Ending the edit clears the host, and the completion of the
 * keyboard animation removes the view once it finds neither focus nor host. The host reference and
 * the observer flag therefore decide whether a bar stays, leaves or can be presented again.
 */
#include "ui/overlays/KLInputViewController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/uikit/view/NSValue.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLInputViewController) {}

namespace {

constexpr double kInputBarResizeDuration = 0.25;

}  // namespace

KLInputViewController::~KLInputViewController() {
    // The flag stays true from presenting until the bar is removed, so a bar destroyed in between
    // still gives up its registration.
    if (observingKeyboard_) NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void KLInputViewController::setPlaceHolder(const std::string& placeHolder) {
    placeHolder_ = placeHolder;
    if (placeholderLabel_) placeholderLabel_->setText(placeHolder_);
}

void KLInputViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    // With the largest integer as maximum, the threshold in updateLengthLabel is out of reach and
    // no count appears. The replacement happens once, at load.
    if (maxLength_ == 0) maxLength_ = std::numeric_limits<std::int64_t>::max();
    auto bar = view();
    const CGFloat width = bar->bounds().size.width;

    placeholderLabel_ = alloc<UILabel>();
    placeholderLabel_->initWithFrame(CGRectMake(15, 15, width - 40, 14));
    placeholderLabel_->setTextColor(KLPalette::textPlaceholder());
    placeholderLabel_->setFont(UIFont::systemFontOfSize(14));
    placeholderLabel_->setText(placeHolder_);
    bar->addSubview(placeholderLabel_);

    inputTextView_ = alloc<UITextView>();
    inputTextView_->initWithFrame(CGRectZero);
    inputTextView_->setFont(UIFont::systemFontOfSize(14));
    // One line of the bundled font fits the 35 points the bar gives its text view.
    inputTextView_->setTextContainerInset(UIEdgeInsetsMake(7, 0, 7, 0));
    inputTextView_->setEnablesReturnKeyAutomatically(true);
    inputTextView_->setDelegate(std::dynamic_pointer_cast<UITextViewDelegate>(self<UIViewController>()));
    // The placeholder was added first and lies beneath the text view, so it shows through this
    // clear background; an opaque one would cover it.
    inputTextView_->setBackgroundColor(UIColor::clearColor());
    inputTextView_->layer()->setBorderColor(KLPalette::textSecondary()->CGColor());
    inputTextView_->layer()->setBorderWidth(0.5);
    inputTextView_->layer()->setCornerRadius(4);
    bar->addSubview(inputTextView_);
    cb::make(inputTextView_, [&](cb::Maker& m) {
        m.top().equalTo(bar).offset(5);
        m.bottom().equalTo(bar).offset(-5);
        m.left().equalTo(bar).offset(10);
        m.right().equalTo(bar).offset(-80);
    });

    sendButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    sendButton_->setTitle("确定", UIControlStateNormal);
    sendButton_->setTitleColor(KLPalette::textSecondary(), UIControlStateNormal);
    sendButton_->layer()->setCornerRadius(4);
    sendButton_->layer()->setBorderColor(KLPalette::textSecondary()->CGColor());
    sendButton_->layer()->setBorderWidth(0.5);
    bar->addSubview(sendButton_);
    // Pinned to the bottom edge with a fixed size, the button stays at the lower right while the
    // bar grows upwards.
    cb::make(sendButton_, [&](cb::Maker& m) {
        m.size().equalTo(CGSizeMake(60, 35));
        m.right().equalTo(bar).offset(-10);
        m.bottom().equalTo(bar).offset(-5);
    });
    // The bar owns the button and the button owns this action, so a strong capture would form a
    // cycle and keep the bar alive.
    std::weak_ptr<KLInputViewController> weak = weakSelf<KLInputViewController>();
    sendButton_->addAction(
        [weak](const std::shared_ptr<UIControl>&, const UIEventRef&) {
            if (auto me = weak.lock()) me->confirmed();
        },
        UIControlEventTouchUpInside);

    bar->setBackgroundColor(UIColor::whiteColor());
    bar->layer()->setBorderColor(UIColor::lightGrayColor()->CGColor());
    bar->layer()->setBorderWidth(0.5);
}

void KLInputViewController::presentInController(const UIViewControllerRef& host) {
    if (!host) return;
    if (auto current = hostController_.lock()) {
        if (current == host) return;
        dismiss();
    }
    auto navigation = host->navigationController();
    if (!navigation) return;  // nowhere to put the bar
    // Set before focusing: if the bar is still going down from an earlier dismissal, that
    // animation's completion finds a host and leaves the view in place.
    hostController_ = host;
    // The first call runs viewDidLoad, which makes the text view and placeholder used next.
    view();  // loads the bar
    inputTextView_->setText("");
    placeholderLabel_->setHidden(false);
    const CGRect hostBounds = host->view()->bounds();
    view()->setFrame(CGRectMake(0, hostBounds.size.height, hostBounds.size.width, kBarHeight));
    navigation->view()->addSubview(view());
    // Registered before the focus, so that the notification for the rising keyboard reaches the
    // bar. The flag prevents a second registration when the bar is presented again while still
    // leaving.
    if (!observingKeyboard_) {
        NSNotificationCenter::defaultCenter()->addObserver(
            self<NSObject>(), SEL("keyboardWillChangeFrame:", &KLInputViewController::keyboardWillChangeFrame),
            UIKeyboardWillChangeFrameNotification, nullptr);
        observingKeyboard_ = true;
    }
    // Focus moving from another input of the screen keeps the keyboard up and posts nothing:
    // the bar then takes its place on the keyboard at once.
    auto keyboard = platform::KeyboardController::shared();
    // Read before focusing, because focusing may itself raise the keyboard; in that case the
    // notification moves the bar and the direct placement below is skipped.
    const bool keyboardUp = keyboard->isVisible();
    inputTextView_->becomeFirstResponder();
    if (keyboardUp && keyboard->isVisible() && inputTextView_->isFirstResponder()) {
        const CGRect shown = navigation->view()->convertRectFromView(keyboard->frame(), nullptr);
        CGRect frame = view()->frame();
        frame.origin.y = CGRectGetMinY(shown) - frame.size.height;
        view()->setFrame(frame);
    }
}

void KLInputViewController::dismiss() {
    if (!hostController_.lock()) return;
    // Cleared before resigning: resigning asks textViewShouldEndEditing, which calls dismiss
    // again, and that nested call must find no host and return.
    hostController_.reset();
    inputTextView_->resignFirstResponder();
}

void KLInputViewController::confirmed() {
    // Keeps the bar alive through the callback even if the delegate drops its own reference to it.
    auto keep = self<KLInputViewController>();
    if (auto delegate = inputDelegate()) {
        delegate->InputViewFinished(keep, inputTextView_->text());
    } else {
        inputTextView_->resignFirstResponder();
    }
}

std::optional<bool> KLInputViewController::textViewShouldEndEditing(const UITextViewRef&) {
    dismiss();
    return true;
}

void KLInputViewController::keyboardWillChangeFrame(std::shared_ptr<NSNotification> notification) {
    if (!notification || !isViewLoaded()) return;
    auto bar = view();
    auto container = bar->superview();
    if (!container) return;
    const ValueDictionary& info = notification->userInfo();
    auto endValue = info[UIKeyboardFrameEndUserInfoKey].object<NSValue>();
    if (!endValue) return;
    // The keyboard's frame is the screen's; the bar lives in its container's coordinates.
    const CGRect end = container->convertRectFromView(endValue->CGRectValue(), nullptr);
    // An end frame without height gives a duration of 0, so the bar is moved without animation.
    const double duration = end.size.height == 0 ? 0 : info[UIKeyboardAnimationDurationUserInfoKey].doubleValue();
    // Negative curves become 0 before the shift by 16, which puts the curve into the bits where
    // UIViewAnimationOptions expects it.
    const auto curve = static_cast<UIViewAnimationOptions>(std::max<std::int64_t>(0, info[UIKeyboardAnimationCurveUserInfoKey].integerValue()));
    CGRect frame = bar->frame();
    // The bar's bottom meets the keyboard's top at the bar's current height: with the top at 400,
    // a 45-point bar goes to 355 and a 110-point one to 290.
    frame.origin.y = CGRectGetMinY(end) - frame.size.height;
    std::weak_ptr<KLInputViewController> weak = weakSelf<KLInputViewController>();
    UIView::animateWithDuration(
        duration, 0, curve << 16, [bar, frame] { bar->setFrame(frame); },
        [weak](bool) {
            auto me = weak.lock();
            // Focus or a host at this point means the keyboard merely changed its frame or the bar
            // was presented again, so it stays.
            if (!me || me->inputTextView_->isFirstResponder() || me->hostController_.lock()) return;
            me->view()->removeFromSuperview();
            NSNotificationCenter::defaultCenter()->removeObserver(me.get());
            me->observingKeyboard_ = false;
        });
}

void KLInputViewController::textViewDidChange(const UITextViewRef& textView) {
    const std::string text = textView->text();
    placeholderLabel_->setHidden(!text.empty());
    updateLengthLabel(static_cast<std::int64_t>(NSString::length(text)));
    updateHeight();
}

void KLInputViewController::updateLengthLabel(std::int64_t length) {
    // maxLength - 20 as a signed number: under a maximum of 20 the count shows at once.
    if (length > maxLength_ - 20) {
        auto bar = view();
        if (!lengthLabel_) {
            lengthLabel_ = alloc<UILabel>();
            lengthLabel_->initWithFrame(CGRectZero);
            lengthLabel_->setFont(UIFont::systemFontOfSize(14));
            lengthLabel_->setTextAlignment(NSTextAlignmentCenter);
            bar->addSubview(lengthLabel_);
            cb::make(lengthLabel_, [&](cb::Maker& m) {
                // As tall as a line of its font: a 15-point frame cut its figures.
                m.size().equalTo(CGSizeMake(60, std::ceil(lengthLabel_->font()->lineHeight())));
                m.right().equalTo(bar).offset(-10);
                // In a 45-point bar the button's top is at 5, so the label's bottom is at -5,
                // above the bar's own top edge.
                m.bottom().equalTo(cb::attr(sendButton_).top()).offset(-10);
            });
        }
        const std::int64_t left = maxLength_ - length;
        lengthLabel_->setText(NSString::stringWithFormat("%d", left));
        lengthLabel_->setTextColor(left < 0 ? UIColor::redColor() : KLPalette::textPlaceholder());
        lengthLabel_->setHidden(false);
    } else if (lengthLabel_) {
        lengthLabel_->setHidden(true);
    }
}

void KLInputViewController::updateHeight() {
    auto bar = view();
    // The height of 10000 leaves the text practically unbounded, so the result is its full height
    // at the current width.
    const CGFloat fitted = inputTextView_->sizeThatFits(CGSizeMake(inputTextView_->bounds().size.width, 10000)).height;
    const CGFloat wanted = std::min(fitted, kMaximumTextHeight) + 10;
    CGRect frame = bar->frame();
    if (wanted == frame.size.height) return;
    // Shrinking stops at 45: a fitted height of 31 wants 41 but gets 45. Fitted text of 180 is cut
    // to 100 and gives 110.
    const CGFloat height = wanted > frame.size.height ? wanted : std::max(wanted, kBarHeight);
    if (height == frame.size.height) return;
    frame.origin.y = CGRectGetMaxY(frame) - height;
    frame.size.height = height;
    UIView::animateWithDuration(kInputBarResizeDuration, [bar, frame] { bar->setFrame(frame); });
}
