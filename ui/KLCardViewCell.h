#pragma once
// A cell (from its nib "KLCardViewCell") drawn as a white card with rounded corners and a
// soft shadow, inset 8 points at the sides, 5 at the top and 2 at the bottom, on a clear
// background.

#include "platform/uikit/table/UITableViewCell.h"

class KLCardViewCell : public UITableViewCell {
public:
    void awakeFromNib() override;
    const UIViewRef& cardView() const { return cardView_; }

private:
    UIViewRef cardView_;
};
