#pragma once
// The driver's form for an intercity route (type 7), scene "KLInterCityRoutePublishController"
// of "KLBookDriverHome": the route publishing form with the places picked through the address
// search in a city ("KLInterCityAdress"), shown with their city names, the banner of
// "driver_intercity_search", and the end of the user's last accepted intercity route offered
// again. That end is kept per user in the user defaults ("lastIntercityPublishEnd_%@" with the
// cid; coordinates as numbers) and written only once the server accepted a route; a logout
// leaves it.

#include <memory>
#include <optional>

#include "home/KLRoutePublishController.h"

class KLLocation;

class KLInterCityRoutePublishController : public KLRoutePublishController {
public:
    void initFromStoryboard() override;
    void viewDidLoad() override;
    ValueDictionary adParams() const override;

    // The stored last end of the logged-in user as a place, or nullptr.
    static std::shared_ptr<KLLocation> lastIntercityPublishEnd();
    static void storeLastIntercityPublishEnd(const KLLocation& end);

protected:
    std::string publishEvent() const override;
    // Remembers the end of the accepted route.
    void routePublished() override;
};
