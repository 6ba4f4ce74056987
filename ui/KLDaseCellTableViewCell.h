#pragma once
// A plain cell of two labels (from its nib "KLDaseCellTableViewCell"), filled by the screen.

#include <memory>

#include "platform/uikit/table/UITableViewCell.h"

class UILabel;

class KLDaseCellTableViewCell : public UITableViewCell {
public:
    // The nib that lays it out.
    static constexpr const char* kNibName = "KLDaseCellTableViewCell";
    std::shared_ptr<UILabel> title() const { return title_.lock(); }
    std::shared_ptr<UILabel> titleDesc() const { return titleDesc_.lock(); }
    void setTitle(const std::shared_ptr<UILabel>& label) { title_ = label; }
    void setTitleDesc(const std::shared_ptr<UILabel>& label) { titleDesc_ = label; }

private:
    std::weak_ptr<UILabel> title_;
    std::weak_ptr<UILabel> titleDesc_;
};
