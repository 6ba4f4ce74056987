/*
 * Enters the form in the class registry; its behaviour is inline.
 */
#include "booking/KLInterCityController.h"

#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLInterCityController) {}
