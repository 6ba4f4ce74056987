/*
 * Shows guides that appear once per key: an overlay the size of the window that points out one
 * spot with a picture and a text. The named methods mostly just compute positions and pass them to
 * showGuideWithKey, which checks the key, replaces a guide still up, builds the overlay and marks
 * the key. The MyOrder guide goes through the same steps itself with its own layout. The shared
 * manager keeps the current overlay in guideView_, and a tap, or a left swipe for MyOrder, ends in
 * dismiss.
 */
#include "ui/KLHoleGuideManager.h"

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UIViewController.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UISwipeGestureRecognizer.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "ui/KLHoleGuideView.h"

namespace {

// Null when there is no application object or no key window; the code below then falls back to the
// screen's bounds or the view's own frame.
std::shared_ptr<UIWindow> guideKeyWindow() {
    auto app = UIApplication::sharedApplication();
    return app ? app->keyWindow() : nullptr;
}

// The view's bounds in the key window.
CGRect guideFocusOf(const std::shared_ptr<UIView>& view) {
    if (!view) return CGRectZero;
    auto window = guideKeyWindow();
    // The overlay takes the window's bounds, so the focus has to be in window coordinates too.
    return window ? view->convertRectToView(view->bounds(), window) : view->frame();
}

CGFloat guideScreenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

// A missing picture counts as zero by zero, so the text still gets a position.
CGSize guideImageSize(const std::shared_ptr<UIImage>& image) { return image ? image->size() : CGSizeZero; }

}  // namespace

std::shared_ptr<KLHoleGuideManager> KLHoleGuideManager::defaultManager() { return platform::Singleton<KLHoleGuideManager>::shared(); }

// True for a screen whose view is loaded, sits in a window and is not on its way out. viewIfLoaded
// keeps the question itself from loading the view. The guide methods do not ask this themselves.
bool KLHoleGuideManager::mayShowOver(const UIViewController& screen) {
    auto view = screen.viewIfLoaded();
    return view && view->window() && screen.appearState() != UIViewController::AppearState::Disappearing;
}

bool KLHoleGuideManager::wasShown(const std::string& key) { return NSUserDefaults::standardUserDefaults()->boolForKey(key); }

// The flag goes to the user defaults, so it outlives the app's run and the guide stays away after
// a restart.
void KLHoleGuideManager::markShown(const std::string& key) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setBool(true, key);
    defaults->synchronize();
}

// Takes the overlay down at once, without the fade of dismiss, to make room for the next guide.
void KLHoleGuideManager::removeShown() {
    if (guideView_) guideView_->removeFromSuperview();
    guideView_ = nullptr;
}

// The arrow sits above the focus, its right edge 10 points inside the focus's right edge. With a
// focus ending at x 300 and starting at y 400 and a 40 by 60 arrow, the arrow's centre is (270,
// 360) and the text is centred at y 320.
void KLHoleGuideManager::showGuide1_OrderDetail_FocusView(const std::shared_ptr<UIView>& view) {
    const CGRect focus = guideFocusOf(view);
    auto arrow = UIImage::imageNamed("guide_arrow1");
    const CGSize a = guideImageSize(arrow);
    showGuideWithKey("com.kelorusomi.holeguide1", focus, arrow,
                     CGPointMake(CGRectGetMaxX(focus) - 10 - a.width / 2, CGRectGetMinY(focus) - 10 - a.height / 2),
                     "点击邀请，将你的订单发送给车主，\n让车主也捎上你吧", CGPointMake(guideScreenWidth() / 2, CGRectGetMinY(focus) - a.height - 20));
}

// The arrow stands 10 points left of the focus with its top at the focus's middle; the text is
// centred 30 points below the arrow's bottom.
void KLHoleGuideManager::showGuide2_Chat_FocusView(const std::shared_ptr<UIView>& view) {
    const CGRect focus = guideFocusOf(view);
    auto arrow = UIImage::imageNamed("guide_arrow2");
    const CGSize a = guideImageSize(arrow);
    showGuideWithKey("com.kelorusomi.holeguide2", focus, arrow,
                     CGPointMake(CGRectGetMinX(focus) - 10 - a.width / 2, CGRectGetMidY(focus) + a.height / 2),
                     "点击可发送你所看的订单，\n更便于沟通哦", CGPointMake(guideScreenWidth() / 2, CGRectGetMidY(focus) + a.height + 30));
}

void KLHoleGuideManager::showGuide3_TripWaiting_FocusView(const std::shared_ptr<UIView>& view) {
    const CGRect focus = guideFocusOf(view);
    auto arrow = UIImage::imageNamed("guide_arrow3");
    const CGSize a = guideImageSize(arrow);
    // The x of the arrow's centre goes by the picture's height, as the guide has always placed it.
    const CGPoint arrowCenter = CGPointMake(10 + a.height / 2, CGRectGetMinY(focus) - a.height / 2 - 10);
    // The text goes above the arrow: with a focus at y 500 and a picture 80 high, the arrow's
    // centre is at y 450 and the text's at 380.
    showGuideWithKey("com.kelorusomi.holeguide3", focus, arrow, arrowCenter, "点击可以查看跟您顺路的小伙伴啦\n还有机会加入他们的行程哦！",
                     CGPointMake(guideScreenWidth() / 2, arrowCenter.y - a.height / 2 - 30));
}

void KLHoleGuideManager::showGuide_OnOffWorkPublishRoute_FocusFrame(const CGRect& focus) {
    auto arrow = UIImage::imageNamed("guide_arrow1");
    const CGSize a = guideImageSize(arrow);
    // Here the order runs downwards. A focus ending at y 300 and a picture 60 high put the arrow's
    // centre at 340, its bottom at 370 and the text's centre at 400.
    const CGPoint arrowCenter = CGPointMake(guideScreenWidth() / 2, CGRectGetMaxY(focus) + a.height / 2 + 10);
    showGuideWithKey("on_off_work_publish_guide", focus, arrow, arrowCenter, "没有合适订单？一键公开行程，\n让乘客也能找到你",
                     CGPointMake(guideScreenWidth() / 2, arrowCenter.y + a.height / 2 + 30));
}

void KLHoleGuideManager::showGuide_SameWayDrivers_FocusFrame(const CGRect& focus) {
    auto arrow = UIImage::imageNamed("guide_arrow_up");
    const CGSize a = guideImageSize(arrow);
    const CGFloat w = guideScreenWidth();
    // These positions do not follow the focus: the arrow's right edge is at a quarter of the
    // screen's width and its top at y 122, and the text is centred at y 188. Moving the focused
    // element means changing these numbers as well.
    showGuideWithKey("more_same_way_drivers_guide", focus, arrow, CGPointMake(w / 4 - a.width / 2, a.height / 2 + 122),
                     "新增顺路车主，\n尝试主动联系他们吧", CGPointMake(w / 2 + a.width / 2 + 10, 188));
}

void KLHoleGuideManager::showGuideWithKey(const std::string& key, const CGRect& focus, const std::shared_ptr<UIImage>& arrow,
                                          const CGPoint& arrowCenter, const std::string& text, const CGPoint& textCenter) {
    showGuideWithKey(key, focus, false, arrow, arrowCenter, text, textCenter);
}

// The unnamed flag has no effect; the shorter overload passes false for it.
void KLHoleGuideManager::showGuideWithKey(const std::string& key, const CGRect& focus, bool, const std::shared_ptr<UIImage>& arrow,
                                          const CGPoint& arrowCenter, const std::string& text, const CGPoint& textCenter) {
    // Tested before removeShown, so that a guide already seen does not take down one still on
    // screen.
    if (wasShown(key)) return;
    removeShown();
    auto window = guideKeyWindow();
    guideView_ = alloc<KLHoleGuideView>();
    guideView_->initWithFrame(window ? window->bounds() : UIScreen::mainScreen()->bounds());
    auto tap = alloc<UITapGestureRecognizer>();
    tap->initWithTarget(self<NSObject>(), SEL("tapSelfHandler", &KLHoleGuideManager::tapSelfHandler));
    guideView_->addGestureRecognizer(tap);
    guideView_->addHoleRoundedRectOnRectCornerRadius(focus, 4);
    auto arrowView = alloc<UIImageView>();
    arrowView->initWithImage(arrow);
    arrowView->setCenter(arrowCenter);
    guideView_->addSubview(arrowView);
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectZero);
    label->setTextColor(UIColor::whiteColor());
    label->setFont(UIFont::systemFontOfSize(20));
    label->setNumberOfLines(0);
    label->setText(text);
    label->sizeToFit();
    // Centred after sizeToFit, which changes the size but not the origin; the other way round the
    // text would end up off its centre.
    label->setCenter(textCenter);
    guideView_->addSubview(label);
    guideView_->showInTopWindow();
    // Marked on showing, not on dismissal: a guide left without a tap still counts as seen.
    markShown(key);
}

void KLHoleGuideManager::showGuide_MyOrder_FocusViewOnRect(const CGRect& rect) {
    if (wasShown("showed")) return;
    auto container = alloc<UIView>();
    container->initWithFrame(rect);
    removeShown();
    auto hand = alloc<UIImageView>();
    hand->initWithImage(UIImage::imageNamed("guide_hand"));
    hand->setContentMode(UIViewContentModeScaleAspectFill);
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectZero);
    label->setTextColor(UIColor::whiteColor());
    label->setFont(UIFont::systemFontOfSize(17));
    label->setText("左滑可以删除订单");
    label->sizeToFit();
    container->addSubview(label);
    container->addSubview(hand);
    const CGFloat handWidth = hand->bounds().size.width, labelWidth = label->bounds().size.width;
    const CGFloat midY = rect.size.height / 2;
    // Centres hand, 10-point gap and label as one group in the container's own coordinates. With
    // width 300, a hand of 40 and a label of 150, the hand spans 50 to 90 and the label 100 to
    // 250, leaving 50 on each side. The hand must be placed first, since the label's position is
    // read from its frame.
    hand->setCenter(CGPointMake((rect.size.width - handWidth - labelWidth - 10) / 2 + handWidth / 2, midY));
    label->setCenter(CGPointMake(CGRectGetMaxX(hand->frame()) + labelWidth / 2 + 10, midY));
    auto window = guideKeyWindow();
    guideView_ = alloc<KLHoleGuideView>();
    guideView_->initWithFrame(window ? window->bounds() : UIScreen::mainScreen()->bounds());
    guideView_->addCustomViewOnRect(container, rect);
    guideView_->setIsDarkFocusView(true);
    auto swipe = alloc<UISwipeGestureRecognizer>();
    swipe->initWithTarget(self<NSObject>(), SEL("swip", &KLHoleGuideManager::swip));
    // A swipe recogniser looks for a right swipe unless told otherwise. No tap recogniser is added
    // here, so the user has to make the gesture the text describes.
    swipe->setDirection(UISwipeGestureRecognizerDirectionLeft);
    container->addGestureRecognizer(swipe);
    guideView_->showInTopWindow();
    markShown("showed");
}

void KLHoleGuideManager::dismiss() {
    if (!guideView_) return;
    // A second strong reference, so the animation keeps working on this overlay even if guideView_
    // is replaced meanwhile.
    auto fading = guideView_;
    std::weak_ptr<KLHoleGuideManager> weak = std::static_pointer_cast<KLHoleGuideManager>(self<NSObject>());
    UIView::animateWithDuration(kGuideFadeSeconds, [fading] { fading->setAlpha(0); }, [weak, fading](bool) {
        fading->removeFromSuperview();
        // Clears the pointer only if it still names the faded overlay; a guide shown during the
        // fade must stay reachable for its own dismiss.
        if (auto self = weak.lock(); self && self->guideView_ == fading) self->guideView_ = nullptr;
    });
}

void KLHoleGuideManager::tapSelfHandler() { dismiss(); }
void KLHoleGuideManager::swip() { dismiss(); }
