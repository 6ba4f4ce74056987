/*
 * Pairs a coordinate with an optional address in a placemark, and puts a placemark or the device's
 * own position into a map item. A static call then takes a list of such items together with a
 * dictionary of launch options. Both types are created through static factories that return shared
 * pointers; a placemark has no setters, while an item's name can still be changed before it is
 * handed over.
 */
#pragma once
// The system Maps hand-over: map items of the current location or of a placemark, opened with
// launch options. Nothing leaves the machine: the hand-over is recorded (MapStandIn.h).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"
#include "platform/services/location/CLLocation.h"

// A dictionary key whose value is one of the mode strings, such as the driving constant below; the
// traffic key takes a bool.
inline constexpr const char* MKLaunchOptionsDirectionsModeKey = "MKLaunchOptionsDirectionsMode";
inline constexpr const char* MKLaunchOptionsDirectionsModeDriving = "MKLaunchOptionsDirectionsModeDriving";
inline constexpr const char* MKLaunchOptionsShowsTrafficKey = "MKLaunchOptionsShowsTraffic";

class MKPlacemark : public NSObject {
public:
    static std::shared_ptr<MKPlacemark> initWithCoordinate(CLLocationCoordinate2D coordinate,
                                                           const std::optional<ValueDictionary>& addressDictionary);
    CLLocationCoordinate2D coordinate() const { return coordinate_; }
    const std::optional<ValueDictionary>& addressDictionary() const { return address_; }

    MKPlacemark(CLLocationCoordinate2D coordinate, std::optional<ValueDictionary> address)
        : coordinate_(coordinate), address_(std::move(address)) {}

private:
    CLLocationCoordinate2D coordinate_;
    // nullopt means that no address was given, which is distinct from an empty dictionary.
    std::optional<ValueDictionary> address_;
};

class MKMapItem : public NSObject {
public:
    static std::shared_ptr<MKMapItem> mapItemForCurrentLocation();
    static std::shared_ptr<MKMapItem> initWithPlacemark(const std::shared_ptr<MKPlacemark>& placemark);
    // Records the hand-over; true.
    static bool openMapsWithItems(const std::vector<std::shared_ptr<MKMapItem>>& items, const ValueDictionary& launchOptions);

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::shared_ptr<MKPlacemark>& placemark() const { return placemark_; }
    bool isCurrentLocation() const { return current_; }

private:
    std::string name_;
    // Null until a factory fills it in.
    std::shared_ptr<MKPlacemark> placemark_;
    bool current_ = false;
};
