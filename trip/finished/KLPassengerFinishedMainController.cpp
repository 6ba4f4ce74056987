/*
 * Adds only the class registration; the behaviour sits in the header's overrides.
 */
#include "trip/finished/KLPassengerFinishedMainController.h"

#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLPassengerFinishedMainController) {}
