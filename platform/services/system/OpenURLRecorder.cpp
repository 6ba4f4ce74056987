#include "platform/services/system/OpenURLRecorder.h"

#include "platform/uikit/app/UIApplication.h"

namespace platform {

// The record is the system's side of UIApplication::openURL, so URLs opened either way end in
// one list.
bool OpenURLRecorder::openURL(const std::shared_ptr<NSURL>& url) { return systemOpenURL(url); }

std::vector<std::string> OpenURLRecorder::openedURLs() { return systemOpenedURLs(); }

void OpenURLRecorder::reset() { resetSystemOpenedURLs(); }

}  // namespace platform
