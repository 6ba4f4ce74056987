#pragma once
// Read-only style chips, four to a line: each 53 x 21, orange text and hairline border,
// centres 58 pt apart, each line centred on the view, lines 28 pt apart.

#include <memory>
#include <vector>

#include "platform/uikit/view/UIView.h"

class StylishEntity;
class UILabel;

class KLStyleCell : public UIView {
public:
    static constexpr CGFloat kWidth = 53;
    static constexpr CGFloat kHeight = 21;

    void initWithFrameStyleEntity(const CGRect& frame, const std::shared_ptr<StylishEntity>& entity);
    const std::shared_ptr<StylishEntity>& styleEntity() const { return styleEntity_; }
    const std::shared_ptr<UILabel>& label() const { return label_; }

private:
    std::shared_ptr<StylishEntity> styleEntity_;
    std::shared_ptr<UILabel> label_;
};

class KLStylesView : public UIView {
public:
    using Tags = std::vector<std::shared_ptr<StylishEntity>>;
    static constexpr std::size_t kPerLine = 4;

    void updateViewWithStyleEntities(const Tags& entities);
    static CGFloat heightOfViewByStyleEntities(const Tags& entities);
    const Tags& styleEntities() const { return styleEntities_; }

    void arrangeViewsEvenlyDistributedLineIndex(const std::vector<UIViewRef>& views, std::size_t lineIndex);

private:
    Tags styleEntities_;
};
