#include "platform/services/webimage/UIImageView+WebCache.h"

#include <atomic>
#include <cmath>

#include "platform/foundation/base/AssociatedObjects.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/view/UIScreen.h"

namespace UIImageView_WebCache {

namespace {

// The view's load under way: a token object; a reply lands only while its token is current.
constexpr const char* kWebCacheLoadKey = "UIImageView.WebCache.load";

// Tokens alive: each is a load that has not landed, dropped by the view when it lands, is
// replaced or cancelled, or with the view.
std::atomic<std::size_t> gLoadsNotLanded{0};

// Dropped, it cancels its download: a picture no view waits for holds no connection and no
// memory.
class WebCacheLoadToken : public NSObject {
public:
    WebCacheLoadToken() { ++gLoadsNotLanded; }
    ~WebCacheLoadToken() override {
        if (download) download->cancel();
        --gLoadsNotLanded;
    }
    WebCacheLoadToken(const WebCacheLoadToken&) = delete;
    WebCacheLoadToken& operator=(const WebCacheLoadToken&) = delete;
    WebImageOperationPtr download;
};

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
    auto token = std::make_shared<WebCacheLoadToken>();
    platform::associated(view).set(kWebCacheLoadKey, Value(token));
    view->setImage(placeholder);
    std::weak_ptr<UIImageView> weakView = view;
    std::weak_ptr<WebCacheLoadToken> weakToken = token;
    token->download = WebImageManager::sharedManager()->downloadImageWithURL(
        url, options | WebImageHighPriority, decodeBoundsForView(view, options),
        [weakView, weakToken, completion](const std::shared_ptr<UIImage>& image, const NSErrorPtr& error,
                                          ImageCacheType cacheType, const std::string& imageURL) {
            auto view = weakView.lock();
            auto token = weakToken.lock();
            if (!view || !token) return;
            if (platform::associated(view).get(kWebCacheLoadKey).object<WebCacheLoadToken>() != token) return;
            platform::associated(view).remove(kWebCacheLoadKey);
            if (image) {
                view->setImage(image);
                view->setNeedsLayout();
            }
            if (completion) completion(image, error, cacheType, imageURL);
        });
}

std::size_t loadsNotLanded() { return gLoadsNotLanded; }

void cancelCurrentImageLoad(const std::shared_ptr<UIImageView>& view) {
    if (view) platform::associated(view).remove(kWebCacheLoadKey);
}

}  // namespace UIImageView_WebCache
