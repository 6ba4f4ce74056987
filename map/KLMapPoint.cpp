#include "map/KLMapPoint.h"

std::shared_ptr<KLMapPoint> KLMapPoint::initWithCoordinate(CLLocationCoordinate2D coordinate) {
    auto point = alloc<KLMapPoint>();
    point->setCoordinate(coordinate);
    return point;
}

void KLMapPoint::setAddress(std::string address, std::string shortAddress) {
    address_ = std::move(address);
    shortAddress_ = std::move(shortAddress);
}
