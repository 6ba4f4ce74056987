/*
 * Gives callers the shared instance kept by platform::Singleton for this class.
 */
#include "map/KLCityManagner.h"

#include "platform/foundation/base/Singleton.h"

std::shared_ptr<KLCityManagner> KLCityManagner::sharedManager() { return platform::Singleton<KLCityManagner>::shared(); }
