/*
 * Puts a tappable ball on a given view and opens a ride's match page in a pop-up when it is
 * tapped. The shared manager must first be given its view, ride id, address and score, since
 * building the ball and handling a tap both read them from its fields. A per-ride entry in user
 * defaults chooses between the animated start and the one with the score. A tap makes the ball
 * opaque, and the pop-up's close callback later turns it translucent again.
 */
#include "chat/screen/KLFateBallManager.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"

KELO_CLASS(KLFateBallManager) {}

namespace {

// Ride "42" gives "clickedFateBall_42". Changing the format would make rides that were already
// tapped look new.
std::string clickedFateBallKey(const std::string& rideId) {
    return NSString::stringWithFormat("%@%@", std::string(kClickedFateBallKeyPrefix), rideId);
}

// The delay becomes whole nanoseconds, so 0.5 s is 500000000. Blocks run on the main queue because
// they change views, and they cannot be cancelled, so callers capture weakly.
void afterFateBallDelay(double seconds, std::function<void()> block) {
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(seconds * NSEC_PER_SEC)),
                   dispatch_get_main_queue(), std::move(block));
}

}  // namespace

std::shared_ptr<KLFateBallManager> KLFateBallManager::initWithSuperViewRideIdFate_urlFate_score(
    const std::shared_ptr<UIView>& superView, const std::string& rideId, const std::string& fateUrl, std::int32_t fateScore) {
    auto manager = platform::Singleton<KLFateBallManager>::shared();
    manager->superView_ = superView;
    manager->rideId_ = rideId;
    manager->fateUrl_ = fateUrl;
    manager->fateScore_ = fateScore;
    return manager;
}

// Only the presence of the entry counts; its value is not looked at.
bool KLFateBallManager::rideWasClicked(const std::string& rideId) {
    return NSUserDefaults::standardUserDefaults()->stringForKey(clickedFateBallKey(rideId)).has_value();
}

void KLFateBallManager::addFateBallViewWithCGPoint(CGPoint point) {
    auto first = UIImage::imageNamed("fate_ball_1");
    const CGSize size = first ? first->size() : CGSizeZero;
    gifImageView_ = alloc<UIImageView>();
    gifImageView_->initWithFrame(CGRectMake(point.x, point.y, size.width, size.height));
    gifImageView_->setImage(UIImage::imageNamed("ios_fate_ball_static"));
    // The old label sits on the previous ball. Kept here, it would make showFateScoreLable rewrite
    // that one and add none to the new ball.
    scoreLabel_.reset();
    // Three rounds of 1 s leave about 3 s of the static picture before the ball fades; without the
    // animation, 3 s is the whole wait.
    double delay = 6;
    if (rideWasClicked(rideId_)) {
        showFateScoreLable();
        delay = 3;
    } else {
        std::vector<UIImageRef> frames;
        for (int i = 1; i <= 10; ++i) {
            if (auto frame = UIImage::imageNamed("fate_ball_" + std::to_string(i)))
                frames.push_back(frame);
        }
        gifImageView_->setAnimationImages(frames);
        // The duration covers one whole round, so ten frames show for 0.1 s each.
        gifImageView_->setAnimationDuration(1.0);
        gifImageView_->setAnimationRepeatCount(3);
        gifImageView_->startAnimating();
    }
    if (superView_) superView_->addSubview(gifImageView_);
    std::weak_ptr<KLFateBallManager> weak = self<KLFateBallManager>();
    afterFateBallDelay(delay, [weak] {
        if (auto me = weak.lock()) me->changeGifImage(true);
    });
    ballButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    // The button is a child of the image view, so it takes the bounds, which start at 0,0, and not
    // the frame.
    ballButton_->setFrame(gifImageView_->bounds());
    ballButton_->setBackgroundColor(UIColor::clearColor());
    ballButton_->setAccessibilityLabel("缘分球");
    gifImageView_->addSubview(ballButton_);
    // Image views ignore touches by default, which would also keep them from the button inside.
    gifImageView_->setUserInteractionEnabled(true);
    ballButton_->addTarget(self(), SEL("chickGifBtn", &KLFateBallManager::chickGifBtn), UIControlEventTouchUpInside);
}

void KLFateBallManager::showFateScoreLable() {
    if (!gifImageView_) return;
    if (!scoreLabel_) {
        scoreLabel_ = alloc<UILabel>();
        scoreLabel_->initWithFrame(CGRectMake(0, 22.5, gifImageView_->frame().size.width, 33.5));
        scoreLabel_->setTextAlignment(NSTextAlignmentCenter);
        scoreLabel_->setTextColor(UIColor::whiteColor());
        scoreLabel_->setBackgroundColor(UIColor::clearColor());
        gifImageView_->insertSubviewAtIndex(scoreLabel_, 0);
    }
    // "%.0i": a score of 0 prints no digits.
    const std::string text = NSString::stringWithFormat("%.0i分", static_cast<int>(fateScore_));
    // The suffix guarantees a length of at least 1, so length - 1 cannot wrap. "85分" has length 3:
    // units 0 and 1 get the 15 point font, unit 2 the bold 9 point one.
    const NSUInteger length = NSString::length(text);
    auto shown = NSMutableAttributedString::attributedStringWithString(text);
    shown->addAttribute(NSFontAttributeName, Value(UIFont::systemFontOfSize(15)), NSMakeRange(0, length - 1));
    shown->addAttribute(NSFontAttributeName, Value(UIFont::boldSystemFontOfSize(9)), NSMakeRange(length - 1, 1));
    scoreLabel_->setAttributedText(shown);
}

void KLFateBallManager::changeGifImage(bool translucent) {
    auto ball = gifImageView_;
    if (!ball) return;
    if (!translucent) {
        ball->setImage(UIImage::imageNamed("ios_fate_ball_static"));
        return;
    }
    UIView::animateWithDuration(
        0.6, [ball] { ball->setAlpha(0.8); },
        [ball](bool) {
            ball->setImage(UIImage::imageNamed("ios_fate_ball_static_translucent"));
            ball->setAlpha(1.0);
        });
}

void KLFateBallManager::chickGifBtn() {
    if (!rideWasClicked(rideId_)) {
        auto defaults = NSUserDefaults::standardUserDefaults();
        defaults->setObject(Value("1"), clickedFateBallKey(rideId_));
        defaults->synchronize();
        showFateScoreLable();
    }
    // An open pop-up may be returned again, so its frame, address and delegate are set anew on
    // each tap.
    alertView_ = KLFateBallAlertView::initWithView(superView_);
    if (alertView_) {
        CGRect frame = alertView_->frame();
        const CGFloat width = superView_ ? superView_->frame().size.width : frame.size.width;
        frame.origin.x = (width - frame.size.width) / 2;
        frame.origin.y = 36;
        alertView_->setFrame(frame);
        alertView_->setStartURLString(fateUrl_);
        // No ownership cycle arises: the manager owns the pop-up, which holds its delegate weakly.
        alertView_->setDelegate(std::static_pointer_cast<KLFateBallManager>(self()));
        alertView_->showView();
    }
    changeGifImage(false);
}

void KLFateBallManager::closeFateBallAlertView() {
    std::weak_ptr<KLFateBallManager> weak = self<KLFateBallManager>();
    afterFateBallDelay(2.0, [weak] {
        if (auto me = weak.lock()) me->changeGifImage(true);
    });
}
