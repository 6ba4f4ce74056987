#pragma once
// One preset phrase as a chip: 13-point grey text on white inside a 1-point light-grey border
// with 4-point corners, 8 points of margin left and right and 5 above and below.

#include <memory>
#include <string>

#include "platform/uikit/collection/UICollectionViewCell.h"

class UILabel;

class KLMessagesCollectionCell : public UICollectionViewCell {
public:
    static constexpr CGFloat kFontSize = 13;

    void initWithFrame(const CGRect& frame) override;
    void configWithMsg(const std::string& msg);
    // The phrase's one-line width in 13-point type (at most 30 high) plus 1 plus 16, by its
    // height plus 10.
    static CGSize sizeWithMsg(const std::string& msg);
    void layoutSubviews() override;

    const std::shared_ptr<UILabel>& contentLabel() const { return contentLabel_; }

private:
    std::shared_ptr<UILabel> contentLabel_;
};
