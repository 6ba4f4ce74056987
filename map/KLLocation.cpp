/*
 * Makes shared locations, stamped with the moment they are created.
 */
#include "map/KLLocation.h"

std::shared_ptr<KLLocation> KLLocation::initWithCoordinate(CLLocationCoordinate2D coordinate) {
    return alloc<KLLocation>(coordinate);
}
