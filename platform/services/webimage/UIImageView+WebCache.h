#pragma once
// Loading a picture by URL into an image view through the image download facility: the
// placeholder shows at once, the image (when one arrives) and the completion come later on
// the main queue. A newer load on the same view, or a cancel (a cell being reused), stops the
// older load from landing: its image is not set and its completion is not called, and its
// download, if one is under way, is cancelled; so is it when the view goes. A view's picture
// goes before other downloads waiting for a connection. The picture is decoded for the pixels
// the view shows (see decodeBoundsForView). A load that ended without the picture for a passing
// reason (a time-out, a cut connection: WebImageManager::isPassingFailure) is asked again while
// the view still shows it, after 2 s, then twice as long after each failure up to 64 s, taking
// its turn for a connection; the completion runs for each outcome that lands (the failure, then
// the picture).

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/base/NSError.h"
#include "platform/services/webimage/WebImageManager.h"

class UIImage;
class UIImageView;

namespace UIImageView_WebCache {

using Completion = std::function<void(const std::shared_ptr<UIImage>& image, const NSErrorPtr& error,
                                      ImageCacheType cacheType, const std::string& imageURL)>;

// options: WebImageOptions (WebImageRetryFailed asks again for a URL that failed before).
void setImageWithURL(const std::shared_ptr<UIImageView>& view, const std::string& url,
                     const std::shared_ptr<UIImage>& placeholder = nullptr, unsigned options = 0,
                     Completion completion = nullptr);
// The pixels a picture is decoded to for the view: its bounds at the screen's scale (aspect
// fit or cover by its content mode); the screen, fitted, while it has no size yet; the whole
// picture within kFullPictureSide with WebImageFullPicture.
platform::DecodeBounds decodeBoundsForView(const std::shared_ptr<UIImageView>& view, unsigned options);
// Drops the view's load under way, if any.
void cancelCurrentImageLoad(const std::shared_ptr<UIImageView>& view);
// Loads into views that have not landed yet (a cache hit too, until its hand-over runs), not
// counting those replaced, cancelled or gone with their view: pictures a screen still waits for.
// A picture asked again counts among the downloads under way (WebImageManager), not here.
std::size_t loadsNotLanded();

}  // namespace UIImageView_WebCache
