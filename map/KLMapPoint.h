#pragma once
// A point pinned on the shared map: a coordinate with its place name and full address. The
// reuse id names the view class that shows it.

#include <memory>
#include <string>

#include "map/KLLocation.h"
#include "platform/foundation/base/NSObject.h"

class KLMapPoint : public NSObject {
public:
    KLMapPoint() = default;
    static std::shared_ptr<KLMapPoint> initWithCoordinate(CLLocationCoordinate2D coordinate);

    CLLocationCoordinate2D coordinate() const { return coordinate_; }
    void setCoordinate(CLLocationCoordinate2D coordinate) { coordinate_ = coordinate; }
    const std::string& short_address() const { return shortAddress_; }
    void setShort_address(std::string shortAddress) { shortAddress_ = std::move(shortAddress); }
    const std::string& address() const { return address_; }
    void setAddress(std::string address) { address_ = std::move(address); }
    // The full address first, then the place name.
    void setAddress(std::string address, std::string shortAddress);
    const std::string& reuseIndentify() const { return reuseIndentify_; }
    void setReuseIndentify(std::string reuseId) { reuseIndentify_ = std::move(reuseId); }

private:
    CLLocationCoordinate2D coordinate_;
    std::string shortAddress_;
    std::string address_;
    std::string reuseIndentify_ = "MapPoint";
};
