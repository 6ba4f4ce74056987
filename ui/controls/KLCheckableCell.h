#pragma once
// A row with a title and a check box on the right (the review appeal's reasons): the box shows
// "b14_checkbox_check" while the row is selected and "b14_checkbox" otherwise. Loaded from the
// nib "KLCheckableCell".

#include <memory>

#include "ui/KLTableViewCell.h"

class UIImageView;
class UILabel;

class KLCheckableCell : public KLTableViewCell {
public:
    // The nib that lays it out.
    static constexpr const char* kNibName = "KLCheckableCell";
    static std::shared_ptr<KLCheckableCell> loadFromNib();

    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    void setTitleLabel(const std::shared_ptr<UILabel>& label) { titleLabel_ = label; }
    const std::shared_ptr<UIImageView>& checkImage() const { return checkImage_; }
    void setCheckImage(const std::shared_ptr<UIImageView>& image) { checkImage_ = image; }

    void setSelected(bool selected, bool animated) override;

private:
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIImageView> checkImage_;
};
