#pragma once
// The main screen of the two-level pickers (a province list and the side panel of its cities):
// one table over the content view, and the side panel (a KLSidePanableSubPicker) as a child
// screen covering the right 3/7 of the width. The panel slides in and out over 0.4 s when
// animated; dragging it to the right hides it. The main picker is the delegate of both tables,
// so a choice in the panel reaches it (tell them apart by the table).

#include <memory>

#include "platform/uikit/table/UITableView.h"
#include "shell/KLBaseController.h"
#include "ui/KLSidePanableSubPicker.h"
#include "ui/KLTableViewCell.h"

class UIPanGestureRecognizer;

// The row of the main list: the text and an arrow towards the panel.
class KLSidePanablePickerCell : public KLTableViewCell {
public:
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
};

class KLSidePanableMainPicker : public KLBaseController, public UITableViewDelegate {
public:
    static constexpr double kSubPickerSlideSeconds = 0.4;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    const UITableViewRef& tableView() const { return tableView_; }
    const std::shared_ptr<KLSidePanableSubPicker>& subPicker() const { return subPicker_; }
    // Installs the panel (once the view is loaded; before that it waits for it).
    void setSubPicker(const std::shared_ptr<KLSidePanableSubPicker>& subPicker);
    void showSubPickerAnimated(bool animated);
    void hideSubPickerAnimated(bool animated);
    bool isSubPickerShown() const { return shown_; }
    void reloadSubPicker();

private:
    void installSubPicker();
    CGRect panelFrame(bool shown);

    UITableViewRef tableView_;
    std::shared_ptr<KLSidePanableSubPicker> subPicker_;
    std::shared_ptr<UIPanGestureRecognizer> pan_;
    bool shown_ = false;
};
