#include "core/util/KLCertificationScreens.h"

#include "platform/foundation/base/Singleton.h"
#include "platform/uikit/controllers/UIViewController.h"

namespace {

struct CertificationScreensMaker : NSObject {
    KLCertificationScreens::Maker maker;
};

}  // namespace

void KLCertificationScreens::install(Maker maker) {
    platform::Singleton<CertificationScreensMaker>::shared()->maker = std::move(maker);
}

std::shared_ptr<UIViewController> KLCertificationScreens::make(Screen screen) {
    const auto& maker = platform::Singleton<CertificationScreensMaker>::shared()->maker;
    return maker ? maker(screen) : nullptr;
}
