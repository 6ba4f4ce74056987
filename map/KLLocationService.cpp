#include "map/KLLocationService.h"

#include "map/KLLocation.h"
#include "platform/foundation/base/Singleton.h"

std::shared_ptr<KLLocationService> KLLocationService::defaultService() {
    return platform::Singleton<KLLocationService>::shared();
}
