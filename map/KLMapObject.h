#pragma once
// The one map object owning the shared map view, lent to the screen that shows a map. Made on
// first use.

#include <memory>

#include "platform/foundation/base/NSObject.h"

class KLMapObject : public NSObject {
public:
    static std::shared_ptr<KLMapObject> shareInstance();
};
