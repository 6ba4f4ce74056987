#pragma once
// A container that shows one of its children under a segmented control of their titles (a
// child's title, else its class name) and switches on a change of segment. Every child's view
// is loaded when the segments are configured; only the shown child is a child controller with
// its view in the tree, pinned under the control. A child shown again keeps what it had.
//
// selectedIndex is stored as given and takes effect at the next configSegments, clamped to the
// children there; with no children only the control shows.

#include <memory>
#include <vector>

#include "ui/screens/KLBaseController.h"

class KLSegementControl;

class KLMyOrderSegmentController : public KLBaseController {
public:
    static constexpr CGFloat kSegmentHeight = 45;

    void initWithControlles(const std::vector<UIViewControllerRef>& controllers);
    void viewDidLoad() override;

    const std::vector<UIViewControllerRef>& controllers() const { return controllers_; }
    void setControllers(const std::vector<UIViewControllerRef>& controllers);
    void configSegments();
    void segementChanged(const std::shared_ptr<KLSegementControl>& control);
    void showCurrentViewController(const UIViewControllerRef& controller);

    long selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(long index) { selectedIndex_ = index; }
    const std::shared_ptr<KLSegementControl>& segmentControl() const { return segmentControl_; }
    void setSegmentControl(const std::shared_ptr<KLSegementControl>& control) { segmentControl_ = control; }

private:
    std::vector<UIViewControllerRef> controllers_;
    long selectedIndex_ = 0;
    std::shared_ptr<KLSegementControl> segmentControl_;
};
