#pragma once
// The map's labels, placed afresh for every frame over the tiles: city names with their dots
// below zoom 12, district names at 12-14, road names along their lines from 13 (main roads
// first, streets from 16), place names from 16. Labels that would overlap one placed before are
// left out. Each label is a cached image of its text drawn as glyphs with a light halo.

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/map/MapGeometry.h"

namespace platform::map {

class MapWorld;

enum class LabelKind { City, District, Road, Place };

struct PlacedLabel {
    LabelKind kind = LabelKind::Place;
    std::string text;
    CGPoint position;  // where the image's centre stands, in the map view's points
    double angle = 0;  // radians, for road names
    CGRect box;        // what the label covers, unrotated bounds for taps and overlaps
    UIImageRef image;
    // Places: what a tap on the label reports.
    std::string uid;
    GeoPoint at;
};

struct LabelViewport {
    double zoom = 16;
    WorldPoint centre;
    CGSize size;
};

std::vector<PlacedLabel> placeLabels(MapWorld& world, const LabelViewport& viewport);

// The cached image of a label's text.
UIImageRef labelImage(const std::string& text, LabelKind kind);
void clearLabelImages();

}  // namespace platform::map
