/*
 * Builds the refresh header's views, stacks them upwards from its bottom edge, and switches text
 * and animation by a numeric status. init() creates and constrains the subviews, then calls
 * loadConfiguredImages(), whose downloads report back through callbacks holding weak references,
 * so a pending download does not keep a picture view alive. setStatues() and setTitle() write
 * straight to the views that init() made, so init() has to run first.
 */
#include "ui/KLRefreshAnimView.h"

#include "core/store/KLCommonConfigsManager.h"
#include "core/util/NSDictionary+Nullable.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/view/UIScreen.h"

namespace {

std::vector<UIImageRef> refreshAnimFrames() {
    std::vector<UIImageRef> frames;
    for (int i = 1; i <= 5; ++i) frames.push_back(UIImage::imageNamed("refresh_image_" + std::to_string(i)));
    return frames;
}

// The configured URL under the key: a non-empty text, or nothing.
std::string refreshAnimConfiguredURL(const ValueDictionary& config, const char* key) {
    // A missing key and a value without text both end as an empty string, so callers need a single
    // empty() test before starting a download.
    if (!NSDictionary_Nullable::hasKey(config, key)) return {};
    const std::string* text = config[key].string();
    return text ? *text : std::string();
}

}  // namespace

void KLRefreshAnimView::init() {
    initWithFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, kHeight));
    auto me = self<UIView>();

    backgroundImage_ = alloc<UIImageView>();
    backgroundImage_->init();
    // Added before the other two, so the picture and the text are drawn over it.
    addSubview(backgroundImage_);

    freshingLabel_ = alloc<UILabel>();
    freshingLabel_->initWithFrame(CGRectMake(65, 0, 100, 60));
    freshingLabel_->setFont(UIFont::boldSystemFontOfSize(14));
    freshingLabel_->setText("下拉开始刷新...");
    freshingLabel_->setTextColor(UIColor::colorWithWhite(0.5, 1));
    freshingLabel_->sizeToFit();

    animImage_ = alloc<UIImageView>();
    animImage_->init();
    // This still picture shows whenever the frames are not playing, and it is also the placeholder
    // while a configured foreground downloads.
    animImage_->setImage(UIImage::imageNamed("refresh_image_1"));
    animImage_->setAnimationImages(refreshAnimFrames());
    // Five frames in 0.5 s give each 0.1 s; the repeat count of 0 below means looping until
    // stopAnimating().
    animImage_->setAnimationDuration(0.5);
    animImage_->setAnimationRepeatCount(0);
    addSubview(animImage_);
    addSubview(freshingLabel_);

    cb::make(backgroundImage_, [&](cb::Maker& m) {
        m.centerX().equalTo(me);
        m.bottom().equalTo(me);
    });
    cb::make(freshingLabel_, [&](cb::Maker& m) {
        m.centerX().equalTo(me);
        m.bottom().equalTo(me).offset(-5);
    });
    // The picture hangs from the label's top, not from the header, so the stack grows upwards: 5
    // points of margin, the text, 5 points of gap, then the picture.
    cb::make(animImage_, [&](cb::Maker& m) {
        m.centerX().equalTo(me);
        m.bottom().equalTo(cb::attr(freshingLabel_).top()).offset(-5);
    });
    loadConfiguredImages();
}

void KLRefreshAnimView::loadConfiguredImages() {
    const auto config = KLCommonConfigsManager::sharedInstance()->configJson();
    if (!config) return;
    const std::string foreground = refreshAnimConfiguredURL(*config, "refresh_foreground");
    if (!foreground.empty()) {
        std::weak_ptr<UIImageView> weakAnim = animImage_;
        UIImageView_WebCache::setImageWithURL(
            animImage_, foreground, animImage_->image(), WebImageRetryFailed,
            [weakAnim](const UIImageRef& image, const NSErrorPtr&, ImageCacheType, const std::string&) {
                auto anim = weakAnim.lock();
                // Only a picture that arrived replaces the frames; after a failure they stay.
                if (!anim || !image) return;
                // Stopping and emptying the frames comes first, because an image view that is
                // animating shows its frames instead of its image. Afterwards setStatues() may
                // still call startAnimating(), but there are no frames left to cover the
                // downloaded picture.
                anim->stopAnimating();
                anim->setAnimationImages({});
                anim->setImage(image);
                // The constraints fix only the position; the size comes from the picture, so a new
                // picture of another size needs a fresh measurement.
                anim->invalidateIntrinsicContentSize();
            });
    }
    const std::string background = refreshAnimConfiguredURL(*config, "refresh_background");
    if (!background.empty()) {
        UIImageView_WebCache::setImageWithURL(backgroundImage_, background, nullptr, 0,
                                              [weak = std::weak_ptr<UIImageView>(backgroundImage_)](
                                                  const UIImageRef&, const NSErrorPtr&, ImageCacheType,
                                                  const std::string&) {
                                                  if (auto view = weak.lock()) view->invalidateIntrinsicContentSize();
                                              });
    }
}

// The value is stored even when no case matches. For example, 5 starts the frames and leaves the
// text as it was, while -1 stops them and also leaves the text.
void KLRefreshAnimView::setStatues(long statues) {
    statues_ = statues;
    if (statues < 2) {
        animImage_->stopAnimating();
    } else {
        animImage_->startAnimating();
    }
    switch (statues) {
        case 0:
            freshingLabel_->setText("下拉开始刷新...");
            break;
        case 1:
            freshingLabel_->setText("松开立即刷新");
            break;
        case 2:
            freshingLabel_->setText("正在刷新...");
            break;
        case 3:
            freshingLabel_->setText("刷新完成");
            break;
        default:
            break;
    }
}

void KLRefreshAnimView::setTitle(const std::string& title) { freshingLabel_->setText(title); }
