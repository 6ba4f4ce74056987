#pragma once
// The order hall: the open orders under a segment bar, one page per kind of ride (same city,
// intercity, tourism, goods). Made with init by the router, which may choose the segment
// (selectedIndex) and the ride type; an index past the last segment shows the first. Later
// work fills the pages with their lists; each page names its kind for now.

#include <memory>
#include <string>
#include <vector>

#include "shell/screens/KLBaseController.h"

class KLSegementControl;
class UILabel;

class KLBookOrderWraperController : public KLBaseController {
public:
    static const std::vector<std::string>& segmentTitles();

    long type() const { return type_; }
    void setType(long type) { type_ = type; }
    long selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(long index);

    void viewDidLoad() override;
    void segmentChanged();

    const std::shared_ptr<KLSegementControl>& segmentControl() const { return segment_; }

private:
    void showPage();

    long type_ = 0;
    long selectedIndex_ = 0;
    std::shared_ptr<KLSegementControl> segment_;
    std::shared_ptr<UILabel> pageLabel_;
};
