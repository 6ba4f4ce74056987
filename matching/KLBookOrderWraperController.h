#pragma once
// The order hall: the open orders as pages under a segment bar, one page per kind of ride
// (same city, intercity, tourism, goods). Made with init by the router, which may choose the
// page (selectedIndex) and the ride type; an index outside the pages shows the first. Later
// work fills the pages with their lists; each page names its kind for now.

#include <string>
#include <vector>

#include "shell/screens/KLSegementController.h"

class KLBookOrderWraperController : public KLSegementController {
public:
    static const std::vector<std::string>& segmentTitles();

    // Makes the pages.
    void init() override;

    long type() const { return type_; }
    void setType(long type) { type_ = type; }
    // An index outside the pages selects the first.
    void setHallIndex(long index);

    void viewDidLoad() override;

private:
    long type_ = 0;
};

// One page of the hall.
class KLOrderHallPageController : public KLBaseController {
public:
    void viewDidLoad() override;
};
