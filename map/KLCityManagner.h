#pragma once
// The province and city list. Made on first use.

#include <memory>

#include "platform/foundation/base/NSObject.h"

class KLCityManagner : public NSObject {
public:
    static std::shared_ptr<KLCityManagner> sharedManager();
};
