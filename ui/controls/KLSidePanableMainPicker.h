#pragma once
// The base of the two-level list pickers (province and city, car brand and model): a main list
// filling the content area and a side panel (a KLSidePanableSubPicker) that slides in from the
// right edge over the right three sevenths with the second level, and can be dragged back out
// to the right. Deriving screens fill both lists, install their panel with setSubPicker in
// their viewDidLoad (after this one's) and decide what a choice means: taps in both lists
// arrive at their tableViewDidSelectRowAtIndexPath, told apart by the table.
//
// With W x H the content area: hidden, the panel is at (W, 0, 3/7 W, H); shown, at x 4/7 W.
// Slides take 0.4 s (0 s when not animated); isSidePickerShowing changes only when a slide
// completes. A drag moves the panel right, never left of its shown place; letting go while
// moving right hides it, otherwise it comes back.

#include <memory>

#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "ui/KLSidePanableSubPicker.h"
#include "ui/screens/KLBaseController.h"

class UIPanGestureRecognizer;

class KLSidePanableMainPicker : public KLBaseController, public UITableViewDelegate {
public:
    static constexpr double kSlideDuration = 0.4;

    void viewDidLoad() override;

    // Installs the panel (never nil), hidden; a panel installed before leaves the screen.
    void setSubPicker(const std::shared_ptr<KLSidePanableSubPicker>& subPicker);
    const std::shared_ptr<KLSidePanableSubPicker>& subPicker() const { return subPicker_; }
    void showSubPickerAnimated(bool animated);
    void hideSubPickerAnimated(bool animated);
    void reloadSubPicker();
    void panSidePickerHandler(std::shared_ptr<UIPanGestureRecognizer> recognizer);

    const UITableViewRef& tableView() const { return tableView_; }
    bool isSidePickerShowing() const { return isSidePickerShowing_; }
    const std::shared_ptr<UIPanGestureRecognizer>& panGesture() const { return pan_; }

private:
    CGRect hiddenFrame();
    CGFloat shownX();
    // Slides the panel to the frame; the showing flag takes `showing` when the slide ends.
    void slide(const CGRect& frame, double duration, bool showing);

    UITableViewRef tableView_;
    std::shared_ptr<KLSidePanableSubPicker> subPicker_;
    std::shared_ptr<UIPanGestureRecognizer> pan_;
    bool isSidePickerShowing_ = false;
};

// A row of the main list: the chosen row white on the accent orange, the others grey on white.
class KLSidePanablePickerCell : public UITableViewCell {
public:
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    void setSelected(bool selected, bool animated) override;
};
