#pragma once
// A checkable reason row (nib "KLComplainReasonCell") for the post complaint screen: every change
// of its selected state hides the check mark; the owning screen shows the mark of the row just
// chosen once the table has selected it, so only the row chosen last shows one.

#include <memory>

#include "platform/uikit/table/UITableViewCell.h"

class UIImageView;
class UILabel;

class KLComplainReasonCell : public UITableViewCell {
public:
    static constexpr const char* kNibName = "KLComplainReasonCell";

    void setSelected(bool selected, bool animated) override;

    std::weak_ptr<UILabel> leftLabel;
    std::weak_ptr<UIImageView> checkImgView;
};
