/*
 * Hands out one shared service and switches its background flag; neither switch touches the last
 * known location.
 */
#include "map/KLLocationService.h"

#include "map/KLLocation.h"
#include "platform/foundation/base/Singleton.h"

std::shared_ptr<KLLocationService> KLLocationService::defaultService() {
    return platform::Singleton<KLLocationService>::shared();
}

void KLLocationService::enterBackground() { inBackground_ = true; }

void KLLocationService::enterForeground() { inBackground_ = false; }
