/*
 * Builds placemarks and map items, and turns a request to open the system's maps into a recorded
 * handover.
 */
#include "platform/services/map/MapKit.h"

#include <cstdio>

#include "platform/services/map/MapStandIn.h"

std::shared_ptr<MKPlacemark> MKPlacemark::initWithCoordinate(CLLocationCoordinate2D coordinate,
                                                             const std::optional<ValueDictionary>& addressDictionary) {
    return alloc<MKPlacemark>(coordinate, addressDictionary);
}

std::shared_ptr<MKMapItem> MKMapItem::mapItemForCurrentLocation() {
    auto item = alloc<MKMapItem>();
    item->current_ = true;
    item->name_ = "当前位置";
    return item;
}

std::shared_ptr<MKMapItem> MKMapItem::initWithPlacemark(const std::shared_ptr<MKPlacemark>& placemark) {
    auto item = alloc<MKMapItem>();
    item->placemark_ = placemark;
    return item;
}

bool MKMapItem::openMapsWithItems(const std::vector<std::shared_ptr<MKMapItem>>& items, const ValueDictionary& launchOptions) {
    platform::map::Handover h;
    h.kind = "maps.directions";
    ValueArray list;
    std::string text = "系统地图";
    for (const auto& item : items) {
        // Null items are skipped without leaving a gap in the list.
        if (!item) continue;
        // Tested before the placemark, because the item for the current location is made without
        // one.
        if (item->isCurrentLocation()) {
            list.push_back(Value("current"));
            text += " 当前位置";
            continue;
        }
        // Stays empty for an item without a placemark, which still gets its entry, so the order of
        // the stops is kept.
        char at[64] = "";
        if (item->placemark())
            std::snprintf(at, sizeof at, "%.6f,%.6f", item->placemark()->coordinate().latitude,
                          item->placemark()->coordinate().longitude);
        list.push_back(Value(std::string(at)));
        text += std::string(" -> ") + at + " " + item->name();
    }
    h.details.set("items", list);
    h.details.set("options", launchOptions);
    // The mode joins the readable text only if it is a string; the details hold the full options
    // either way.
    if (auto mode = launchOptions[MKLaunchOptionsDirectionsModeKey].stringValue()) text += " " + *mode;
    h.text = text;
    platform::map::recordHandover(std::move(h));
    return true;
}
