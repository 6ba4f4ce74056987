#pragma once
// The footer row offering more reviews: a plain "更多评价" button filling the row (46 pt); a
// tap runs the tap block when one is set.

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/table/UITableViewCell.h"

class UIButton;

class KLUserCommentsFooterCell : public UITableViewCell {
public:
    static constexpr CGFloat kHeight = 46;

    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    static CGFloat heightOfCell() { return kHeight; }

    const std::function<void()>& tapBlock() const { return tapBlock_; }
    void setTapBlock(std::function<void()> block) { tapBlock_ = std::move(block); }
    const std::shared_ptr<UIButton>& moreCommentsButton() const { return moreCommentsButton_; }
    void moreTapped();

private:
    std::function<void()> tapBlock_;
    std::shared_ptr<UIButton> moreCommentsButton_;
};
