/*
 * Declares the list's cell, which gives the controller its tick image and label so that the
 * controller can set them for each row.
 */
#pragma once
// One reason of the cancellation list (view file "CancelReason"): the tick and the text.

#include <memory>

#include "platform/uikit/table/UITableViewCell.h"

class UIImageView;
class UILabel;

class KLCancelReasonCell : public UITableViewCell {
public:
    static constexpr const char* kNibName = "CancelReason";
    static constexpr CGFloat kRowHeight = 44;

    std::shared_ptr<UIImageView> selectIcon() const { return selectIcon_.lock(); }
    std::shared_ptr<UILabel> resonLabel() const { return resonLabel_.lock(); }
    // Held weakly: both views must already sit in the cell's view tree, or the getters return null
    // later.
    void setOutlets(const std::shared_ptr<UIImageView>& icon, const std::shared_ptr<UILabel>& label) {
        selectIcon_ = icon;
        resonLabel_ = label;
    }

    void awakeFromNib() override;

private:
    std::weak_ptr<UIImageView> selectIcon_;
    std::weak_ptr<UILabel> resonLabel_;
};
