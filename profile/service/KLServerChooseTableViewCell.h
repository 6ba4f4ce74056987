#pragma once
// A question row of the scene chooser: the question wrapped in a 15-point label inset 15 points
// on every side, between two hairlines (tags 100 and 101) that start 15 points from the left.
// The lines are made once and placed again on every call, so a reused row keeps one pair.

#include <memory>
#include <string>

#include "platform/uikit/table/UITableViewCell.h"

class UILabel;

class KLServerChooseTableViewCell : public UITableViewCell {
public:
    static constexpr long kTopLineTag = 100;
    static constexpr long kBottomLineTag = 101;

    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    void configCellWithQuestion(const std::string& question);

    const std::shared_ptr<UILabel>& textShowLabel() const { return textShowLabel_; }

private:
    std::shared_ptr<UILabel> textShowLabel_;
};
