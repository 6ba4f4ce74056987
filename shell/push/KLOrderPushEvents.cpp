/*
 * Gives every caller the same emitter, held by the platform singleton.
 */
#include "shell/push/KLOrderPushEvents.h"

#include "platform/foundation/base/Singleton.h"

std::shared_ptr<KLOrderPushEvents> KLOrderPushEvents::shared() { return platform::Singleton<KLOrderPushEvents>::shared(); }
