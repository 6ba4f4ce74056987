/*
 * Shows toasts and loading boxes through two shared views, one for each kind, that are made on
 * first need and then reused. A toast is filled, sized from its measured text and put in the key
 * window, after which a repeating timer counts leftSecond_ down and removes it. A loading box goes
 * into the caller's parent view, whose touches stay off until the unset call removes the box.
 * Keyboard notifications only update an offset that is read when a view is next placed.
 */
#include "ui/ZBNotificationAlertView.h"

#include <cmath>

#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/NSValue.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "ui/JRIndicatorView.h"

namespace {

// The two shared views of the class.
class ZBNotificationViews : public NSObject {
public:
    // Stays here after a toast leaves the screen, so its keyboard observers and current offset
    // carry over to the next one.
    std::shared_ptr<ZBNotificationAlertView> notice;
    std::shared_ptr<ZBNotificationAlertView> post;
};

std::shared_ptr<ZBNotificationViews> zbNotificationViews() { return platform::Singleton<ZBNotificationViews>::shared(); }

std::shared_ptr<UILabel> zbToastLabel(const CGRect& frame, CGFloat fontSize, const std::string& text) {
    auto label = alloc<UILabel>();
    label->initWithFrame(frame);
    label->setFont(UIFont::systemFontOfSize(fontSize));
    label->setTextColor(UIColor::whiteColor());
    label->setNumberOfLines(0);
    // With no line limit, breaking at any character lets a long run without spaces wrap instead of
    // running past the width.
    label->setLineBreakMode(NSLineBreakByCharWrapping);
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setBackgroundColor(UIColor::clearColor());
    label->setText(text);
    return label;
}

CGSize zbMeasured(const std::string& text, CGFloat width, int fontSize) {
    return ApplicationUtils::CGSizeWithSize(CGSizeMake(width, 0), text, fontSize);
}

// Whether a measured height holds more than one line. The phone's fonts make a line under 20
// points high; the pinned font's lines are taller, so one line of the font is the measure.
bool zbMoreThanOneLine(CGFloat height, CGFloat width, int fontSize) {
    return height > zbMeasured("x", width, fontSize).height;
}

}  // namespace

std::shared_ptr<ZBNotificationAlertView> ZBNotificationAlertView::makeShared() {
    auto view = alloc<ZBNotificationAlertView>();
    view->initWithFrame(CGRectZero);
    return view;
}

std::shared_ptr<ZBNotificationAlertView> ZBNotificationAlertView::noticeView() { return zbNotificationViews()->notice; }
std::shared_ptr<ZBNotificationAlertView> ZBNotificationAlertView::postView() { return zbNotificationViews()->post; }

// Observers are registered here, so a view knows only the keyboard changes that happen after it
// was made.
void ZBNotificationAlertView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    auto center = NSNotificationCenter::defaultCenter();
    center->addObserver(self<NSObject>(), SEL("keyboardDidShow:", &ZBNotificationAlertView::keyboardDidShow),
                        UIKeyboardDidShowNotification, nullptr);
    // Listens for the start of hiding, while the raise above waits until the keyboard is fully up.
    center->addObserver(self<NSObject>(), SEL("keyboardDidHide:", &ZBNotificationAlertView::keyboardDidHide),
                        UIKeyboardWillHideNotification, nullptr);
}

// The run loop holds a scheduled timer as well, so dropping the pointer alone would leave it
// firing after the view is gone.
ZBNotificationAlertView::~ZBNotificationAlertView() {
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    if (normalAnimateTimer_) normalAnimateTimer_->invalidate();
    if (postAnimateTimer_) postAnimateTimer_->invalidate();
}

// Negative because y grows downwards. A view already on screen does not move; the offset counts
// from the next placement.
void ZBNotificationAlertView::keyboardDidShow(std::shared_ptr<NSNotification>) { keyBoardShowOffset_ = -100; }
void ZBNotificationAlertView::keyboardDidHide(std::shared_ptr<NSNotification>) { keyBoardShowOffset_ = 0; }

void ZBNotificationAlertView::listenKeyboard() {
    auto views = zbNotificationViews();
    if (!views->notice) views->notice = makeShared();
}

// Changes the time left on the shared toast, and does nothing before that view exists. Each new
// toast sets its own time, so a call made before showing one is overwritten.
void ZBNotificationAlertView::setNotificationAlertViewDurationTime(float seconds) {
    if (auto notice = noticeView()) notice->setLeftSecond(seconds);
}

void ZBNotificationAlertView::setZBNotificationAlertView(const std::string& text, const UIViewRef& parentView,
                                                         long style) {
    auto views = zbNotificationViews();
    switch (style) {
        case 0:
        case 4:
        case 5:
        case 1: {
            if (!views->notice) views->notice = makeShared();
            auto notice = views->notice;
            notice->layer()->setCornerRadius(2);
            // Must come before the show call, which raises the time to 3.5 seconds for text of
            // more than one line.
            notice->setLeftSecond(2);
            if (style == 1) {
                notice->showNoticeViewIn(text, parentView);
            } else {
                notice->showNoticeViewWithImageTextNotificationAlertViewStyle(style == 5 ? "toast_success" : "toast_error",
                                                                             text, style);
            }
            notice->delayDisappearPromptNotificationView();
            if (parentView) parentView->setUserInteractionEnabled(true);
            break;
        }
        case 2:
        case 3: {
            JRIndicatorView::sharedInstance()->startAnimating();
            if (!views->post) views->post = makeShared();
            auto post = views->post;
            post->layer()->setCornerRadius(10);
            post->setLeftSecond(3);
            // With a null parent this only empties the shared views and adds nothing to the
            // screen.
            post->showLoadingViewInPromptNotificationStyle(text, parentView, style);
            if (parentView) parentView->setUserInteractionEnabled(false);
            break;
        }
        default:
            break;
    }
}

// Ends the loading box only; a toast on screen keeps counting down. Without a loading box yet,
// just the shared ring is stopped.
void ZBNotificationAlertView::unSetZBNotificationAlertView(const Value&) {
    auto post = postView();
    if (post) post->disappearPostNotificationView(Value());
    JRIndicatorView::sharedInstance()->stopAnimating();
}

void ZBNotificationAlertView::disappearPostNotificationView(const Value&) { cleanPostInfo(); }

void ZBNotificationAlertView::cleanPostInfo() {
    if (postAnimateTimer_) postAnimateTimer_->invalidate();
    postAnimateTimer_.reset();
    // The superview is the only record of which parent had its touches switched off, so it has to
    // be read before the view is removed.
    if (auto parent = superview()) parent->setUserInteractionEnabled(true);
    removeFromSuperview();
}

// Empties both shared views, whichever one it is called on. Since they are reused, old labels and
// pictures would otherwise pile up under the new ones.
void ZBNotificationAlertView::clearView() {
    auto views = zbNotificationViews();
    for (const auto& view : {views->notice, views->post}) {
        if (!view) continue;
        // Loops over a copy, because each removal changes the view's own list.
        const auto subviews = view->subviews();
        for (const auto& sub : subviews) sub->removeFromSuperview();
    }
}

void ZBNotificationAlertView::placeToast(CGFloat width, CGFloat textHeight) {
    const CGSize screen = UIScreen::mainScreen()->bounds().size;
    // Adds 15 points above and below the text and centres the result. On a screen 667 high, text
    // 18 high gives y = 333.5 - 9 - 15 = 309.5 and a height of 48; with the keyboard up y is
    // 209.5.
    setFrame(CGRectMake((screen.width - width) / 2,
                        screen.height / 2 + static_cast<CGFloat>(keyBoardShowOffset_) - textHeight / 2 - 15, width,
                        textHeight + 30));
    setBackgroundColor(UIColor::colorWithWhite(0, 0.7));
    if (auto window = UIApplication::sharedApplication()->keyWindow()) window->addSubview(self<UIView>());
}

void ZBNotificationAlertView::showNoticeViewWithImageTextNotificationAlertViewStyle(const std::string& image,
                                                                                    const std::string& text, long) {
    clearView();
    auto picture = alloc<UIImageView>();
    picture->initWithImage(UIImage::imageNamed(image));
    picture->setFrame(CGRectMake(15, 15, 20, 20));
    addSubview(picture);
    auto label = zbToastLabel(CGRectMake(40, 15, 195, 50), 15, text);
    addSubview(label);
    const CGSize measured = zbMeasured(text, 195, 15);
    const CGFloat w = measured.width;
    const CGFloat h = measured.height;
    // The label starts at 40: a margin of 15, the picture's 20 and a gap of 5. With 195 for text
    // and 15 on the right that makes the full width of 250.
    label->setFrame(CGRectMake(40, 15, w, h));
    CGFloat width;
    if (zbMoreThanOneLine(h, 195, 15)) {
        // Centres the 20-point picture in the toast's height of h + 30: for h = 36 the toast is 66
        // high and the picture's y is 23.
        picture->setFrame(CGRectMake(15, (h + 10) / 2, 20, 20));
        leftSecond_ = 3.5;
        label->setTextAlignment(NSTextAlignmentLeft);
        width = 250;
    } else {
        width = std::floor(w + 55);
        // Keeps a short toast at 120 points. A text 45 wide gives 100, so the toast becomes 120
        // and the label 65, which keeps the text centred in the space beside the picture.
        if (width <= 119) {
            width = 120;
            label->setFrame(CGRectMake(40, 15, 65, h));
        }
    }
    placeToast(width, h);
}

void ZBNotificationAlertView::showNoticeViewIn(const std::string& text, const UIViewRef&) {
    clearView();
    auto label = zbToastLabel(CGRectMake(15, 15, 170, 50), 14, text);
    addSubview(label);
    // 220 is the widest toast, 250, less 15 points on each side. The label's first frame is only a
    // start; both branches below replace it.
    const CGSize measured = zbMeasured(text, 220, 14);
    const CGFloat w = measured.width;
    const CGFloat h = measured.height;
    CGFloat width;
    if (zbMoreThanOneLine(h, 220, 14)) {
        label->setFrame(CGRectMake((250 - w) / 2, 15, w, h));
        leftSecond_ = 3.5;
        label->setTextAlignment(NSTextAlignmentLeft);
        width = 250;
    } else {
        label->setFrame(CGRectMake(15, 15, w, h));
        width = w + 30;
        // The width is not rounded here, so a text 89.5 wide keeps its 119.5, while one 80 wide
        // gives 110 and is raised to 120 with a 90-point label.
        if (width <= 119) {
            width = 120;
            label->setFrame(CGRectMake(15, 15, 90, h));
        }
    }
    placeToast(width, h);
}

void ZBNotificationAlertView::delayDisappearPromptNotificationView() {
    // A toast shown while another is counting reuses the same view; two timers would take the time
    // off leftSecond_ twice as fast.
    stopNormalTimer();
    // The view owns the timer and the timer owns this block, so a strong capture would keep the
    // view alive in a cycle.
    std::weak_ptr<ZBNotificationAlertView> weak = weakSelf<ZBNotificationAlertView>();
    normalAnimateTimer_ = NSTimer::scheduledTimerWithTimeInterval(0.5, true, [weak](const std::shared_ptr<NSTimer>&) {
        if (auto me = weak.lock()) me->normarlTimeCounter();
    });
}

void ZBNotificationAlertView::normarlTimeCounter() {
    leftSecond_ -= 0.5f;
    if (leftSecond_ > 0) return;
    if (auto parent = superview()) parent->setUserInteractionEnabled(true);
    removeFromSuperview();
    stopNormalTimer();
}

void ZBNotificationAlertView::stopNormalTimer() {
    if (normalAnimateTimer_) normalAnimateTimer_->invalidate();
    normalAnimateTimer_.reset();
}

void ZBNotificationAlertView::showLoadingViewInPromptNotificationStyle(const std::string& text,
                                                                       const UIViewRef& parentView, long style) {
    clearView();
    if (!parentView) return;
    parentView->endEditing(true);
    const CGSize parent = parentView->bounds().size;
    // Centred across the parent, with its top 30 points above two fifths of the height: a parent
    // 600 high gives y = 210, or 110 with the keyboard offset.
    setFrame(CGRectMake((parent.width - 100) / 2, parent.height * 2 / 5 + static_cast<CGFloat>(keyBoardShowOffset_) - 30,
                        100, 100));
    setBackgroundColor(UIColor::colorWithWhite(0, 0.7));
    // Fades the whole box, picture and text included, on top of the see-through background.
    setAlpha(0.6);
    auto picture = alloc<UIImageView>();
    picture->initWithImage(UIImage::imageNamed(style == 2 ? "progress_rotate" : "progress_bar_roate"));
    picture->setFrame(CGRectMake(32, 25, 36, 36));
    auto turn = CABasicAnimation::animationWithKeyPath("transform");
    turn->setToValue(Value(NSValue::valueWithCATransform3D(CATransform3DMakeRotation(M_PI / 2, 0, 0, 1))));
    turn->setDuration(0.25);
    // Each repeat goes on from where the last one ended, so quarter turns of 0.25 seconds make one
    // full turn a second, and 1000 of them last 250 seconds. A single full turn as the end value
    // would equal the starting transform and show no movement.
    turn->setCumulative(true);
    turn->setRepeatCount(1000);
    picture->layer()->addAnimation(turn, "rotate");
    addSubview(picture);
    if (style == 2) {
        auto label = zbToastLabel(CGRectMake(0, 65, 100, 20), 14, text.empty() ? "正在加载" : text);
        label->setNumberOfLines(1);
        addSubview(label);
    } else {
        // Background and alpha are set on every show because the shared view keeps the look of the
        // style shown before.
        setBackgroundColor(UIColor::clearColor());
        setAlpha(1);
    }
    parentView->addSubview(self<UIView>());
}

// Neither starts the ring nor switches off the parent's touches; both are left to the caller.
void ZBNotificationAlertView::showLoadingViewIn(const UIViewRef& parentView) {
    clearView();
    if (!parentView) return;
    const CGSize screen = UIScreen::mainScreen()->bounds().size;
    setFrame(CGRectMake(130, screen.height * 2 / 5 + static_cast<CGFloat>(keyBoardShowOffset_) - 30, 60, 60));
    setBackgroundColor(UIColor::colorWithWhite(0, 0.7));
    auto ring = JRIndicatorView::sharedInstance();
    // Centres the 25-point ring in the 60-point box: (60 - 25) / 2 = 17.5.
    ring->setFrame(CGRectMake(17.5, 17.5, 25, 25));
    addSubview(ring);
    parentView->addSubview(self<UIView>());
}
