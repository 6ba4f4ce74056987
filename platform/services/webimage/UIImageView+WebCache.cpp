#include "platform/services/webimage/UIImageView+WebCache.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/foundation/base/AssociatedObjects.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/view/UIScreen.h"

namespace UIImageView_WebCache {

namespace {

// The view's load under way: a token object; a reply lands only while its token is current.
constexpr const char* kWebCacheLoadKey = "UIImageView.WebCache.load";

// A picture that failed for a passing reason is asked again this long after, twice as long
// after each failure, up to kLongestRetryAfter.
constexpr double kFirstRetryAfter = 2;
constexpr double kLongestRetryAfter = 64;

// Tokens whose first load has not landed: dropped by the view when it lands, is replaced or
// cancelled, or with the view.
std::atomic<std::size_t> gLoadsNotLanded{0};

// Dropped, it cancels its download: a picture no view waits for holds no connection and no
// memory. It stays the view's current load while a picture that failed for a passing reason
// waits to be asked again.
class WebCacheLoadToken : public NSObject {
public:
    WebCacheLoadToken(std::string url, unsigned options, Completion completion)
        : url(std::move(url)), options(options), completion(std::move(completion)) {
        ++gLoadsNotLanded;
    }
    ~WebCacheLoadToken() override {
        if (download) download->cancel();
        landed();
    }
    WebCacheLoadToken(const WebCacheLoadToken&) = delete;
    WebCacheLoadToken& operator=(const WebCacheLoadToken&) = delete;

    void landed() {
        if (notLanded_) {
            notLanded_ = false;
            --gLoadsNotLanded;
        }
    }

    const std::string url;
    const unsigned options;
    const Completion completion;
    WebImageOperationPtr download;
    double retryAfter = kFirstRetryAfter;

private:
    bool notLanded_ = true;
};

bool isCurrent(const std::shared_ptr<UIImageView>& view, const std::shared_ptr<WebCacheLoadToken>& token) {
    return platform::associated(view).get(kWebCacheLoadKey).object<WebCacheLoadToken>() == token;
}

void askAgainLater(const std::weak_ptr<UIImageView>& view, const std::shared_ptr<WebCacheLoadToken>& token);

// The token's download; its reply lands while the token is the view's current load.
void download(const std::shared_ptr<UIImageView>& view, const std::shared_ptr<WebCacheLoadToken>& token) {
    std::weak_ptr<UIImageView> weakView = view;
    std::weak_ptr<WebCacheLoadToken> weakToken = token;
    token->download = WebImageManager::sharedManager()->downloadImageWithURL(
        token->url, token->options | WebImageHighPriority, decodeBoundsForView(view, token->options),
        [weakView, weakToken](const std::shared_ptr<UIImage>& image, const NSErrorPtr& error, ImageCacheType cacheType,
                              const std::string& imageURL) {
            auto view = weakView.lock();
            auto token = weakToken.lock();
            if (!view || !token || !isCurrent(view, token)) return;
            token->download.reset();
            token->landed();
            const bool again = !image && WebImageManager::isPassingFailure(error);
            if (!again) platform::associated(view).remove(kWebCacheLoadKey);
            if (image) {
                view->setImage(image);
                view->setNeedsLayout();
            }
            if (token->completion) token->completion(image, error, cacheType, imageURL);
            // Unless the completion set another picture meanwhile.
            if (again && isCurrent(view, token)) askAgainLater(view, token);
        });
}

// Asked again while the view still shows the token's picture, through the picture queue (so
// when a place frees).
void askAgainLater(const std::weak_ptr<UIImageView>& view, const std::shared_ptr<WebCacheLoadToken>& token) {
    const double delay = token->retryAfter;
    token->retryAfter = std::min(delay * 2, kLongestRetryAfter);
    std::weak_ptr<WebCacheLoadToken> weakToken = token;
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, platform::secondsToNanos(delay)), dispatch_get_main_queue(), [view, weakToken] {
        auto shown = view.lock();
        auto token = weakToken.lock();
        if (shown && token && isCurrent(shown, token)) download(shown, token);
    });
}

}  // namespace

platform::DecodeBounds decodeBoundsForView(const std::shared_ptr<UIImageView>& view, unsigned options) {
    platform::DecodeBounds bounds;
    if (!view || (options & WebImageFullPicture)) return bounds;
    auto screen = UIScreen::mainScreen();
    const CGFloat scale = screen->scale() > 0 ? screen->scale() : 1;
    CGSize points = view->bounds().size;
    const bool laidOut = points.width >= 1 && points.height >= 1;
    // A view not laid out yet shows no more than the screen holds.
    if (!laidOut) points = screen->bounds().size;
    bounds.viewWidth = static_cast<int>(std::ceil(points.width * scale));
    bounds.viewHeight = static_cast<int>(std::ceil(points.height * scale));
    bounds.aspectFit = !laidOut || view->contentMode() == UIViewContentModeScaleAspectFit;
    return bounds;
}

void setImageWithURL(const std::shared_ptr<UIImageView>& view, const std::string& url,
                     const std::shared_ptr<UIImage>& placeholder, unsigned options, Completion completion) {
    if (!view) return;
    auto token = std::make_shared<WebCacheLoadToken>(url, options, std::move(completion));
    platform::associated(view).set(kWebCacheLoadKey, Value(token));
    view->setImage(placeholder);
    download(view, token);
}

std::size_t loadsNotLanded() { return gLoadsNotLanded; }

void cancelCurrentImageLoad(const std::shared_ptr<UIImageView>& view) {
    if (view) platform::associated(view).remove(kWebCacheLoadKey);
}

}  // namespace UIImageView_WebCache
