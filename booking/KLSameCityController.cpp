/*
 * Registers the same-city form with the class registry, nothing more.
 */
#include "booking/KLSameCityController.h"

#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLSameCityController) {}
