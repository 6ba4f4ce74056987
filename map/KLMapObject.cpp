#include "map/KLMapObject.h"

#include "platform/foundation/base/Singleton.h"

std::shared_ptr<KLMapObject> KLMapObject::shareInstance() { return platform::Singleton<KLMapObject>::shared(); }
