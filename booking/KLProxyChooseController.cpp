#include "booking/KLProxyChooseController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UIStoryboard.h"

KELO_CLASS(KLProxyChooseController) {
    cls.property("type", &Self::type, &Self::setType);
}

namespace {

[[maybe_unused]] const bool kKLProxyChooseControllerStoryboardRegistered = [] {
    platform::registerStoryboard("NewBookPassenger").scene("KLProxyChooseController", [] { return alloc<KLProxyChooseController>(); });
    return true;
}();

}  // namespace

std::string KLProxyChooseController::titleForType(long type) {
    switch (type) {
        case 1: return "上班拼车";
        case 2: return "下班拼车";
        case 7: return "城际拼车";
        case 21: return "景区拼车";
        case 22: return "捎货";
        default: return "其他拼车";
    }
}

void KLProxyChooseController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle(titleForType(type_));
}
