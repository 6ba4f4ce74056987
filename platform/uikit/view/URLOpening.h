#pragma once
// Opening a URL from a view (a tapped link). Views sit below the application and cannot call
// it, so the application installs the opener; with none installed the URL is a logged
// problem and stays unopened.

#include <functional>
#include <memory>

class NSURL;

namespace platform {

using URLOpener = std::function<bool(const std::shared_ptr<NSURL>& url)>;
// Installs the opener (an empty one removes it). Returns the previous one.
URLOpener setURLOpener(URLOpener opener);
// The opener's answer; false without an opener or a URL.
bool openURLFromView(const std::shared_ptr<NSURL>& url);

}  // namespace platform
