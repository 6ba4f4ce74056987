/*
 * Defines a scenic spot and turns it into a map location.
 */
#include "core/model/SceneEntity.h"

#include "core/location/KLLocation.h"

KL_MODEL_DEFINE(SceneEntity, KL_FIELD(_id), KL_FIELD(lon), KL_FIELD(lat), KL_FIELD(name), KL_FIELD(address),
                KL_FIELD(long_address), KL_FIELD(image_url), KL_FIELD(url), KL_FIELD(desc))

std::shared_ptr<KLLocation> SceneEntity::location() const {
    // Latitude goes first here, although the record lists longitude first; swapping them would
    // move the spot.
    auto location = KLLocation::initWithCoordinate({static_cast<double>(lat), static_cast<double>(lon)});
    location->setShort_address(address);
    location->setAddress(long_address);
    return location;
}
