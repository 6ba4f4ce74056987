#pragma once
// The place a post's author wants to go, on the map: "想去的地方", the point with its callout
// open without a tap (selected each time the screen is about to appear), the locate button and
// the navigation button, which offers the navigation apps for the point.

#include <memory>

#include "map/KLMapController.h"

class PostEntity;

class KLCompanionMapController : public KLMapController {
public:
    // The map of a post's destination (its point with "icon_map_end_small" and the short
    // address); nullptr when the post names no place.
    static std::shared_ptr<KLCompanionMapController> destinationOf(const PostEntity& post);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void navigationAction() override;
};
