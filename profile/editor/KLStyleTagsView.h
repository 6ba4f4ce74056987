#pragma once
// The style chooser's pieces. KLStyleSeleceBtn: one option, dark text on white, white on
// orange when selected, light grey when disabled. KLStyleTagsView: the grid of one dimension,
// two buttons a row (45 pt apart, 1 pt gaps), at most two selected: while two are, the other
// buttons are disabled. Options whose text equals a chosen tag's start selected. After every
// tap the delegate hears noTagsSelectedInView.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/view/UIView.h"

class StylishEntity;
class KLStyleTagsView;

class KLStyleSeleceBtn : public UIButton {
public:
    void initWithFrame(const CGRect& frame) override;
    const std::shared_ptr<StylishEntity>& stylish() const { return stylish_; }
    void setStylish(const std::shared_ptr<StylishEntity>& stylish);

private:
    std::shared_ptr<StylishEntity> stylish_;
};

class KLStyleTagsViewDelegate {
public:
    virtual ~KLStyleTagsViewDelegate() = default;
    virtual void noTagsSelectedInView(const std::shared_ptr<KLStyleTagsView>&) {}
};

class KLStyleTagsView : public UIView {
public:
    static constexpr int kMaxSelected = 2;
    static constexpr CGFloat kRowPitch = 45;

    using Tags = std::vector<std::shared_ptr<StylishEntity>>;
    static std::shared_ptr<KLStyleTagsView> tagsWithOptionAryAndSelectedTags(const Tags& options, const Tags& selected);
    void initWithOptionAryAndSelectedTags(const Tags& options, const Tags& selected);

    const Tags& tagsAry() const { return tagsAry_; }
    const Tags& selectedTagsAry() const { return selectedTagsAry_; }
    const Tags& selectingTagsAry() const { return selectingTagsAry_; }
    std::int32_t selectedNum() const { return selectedNum_; }
    std::int32_t limitedNumClicked() const { return limitedNumClicked_; }
    void setLimitedNumClicked(std::int32_t value) { limitedNumClicked_ = value; }
    std::shared_ptr<KLStyleTagsViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLStyleTagsViewDelegate>& delegate) { delegate_ = delegate; }
    // The option buttons, in order (the blank filler is not one).
    const std::vector<std::shared_ptr<KLStyleSeleceBtn>>& buttons() const { return buttons_; }

    void btnDidClicked(std::shared_ptr<UIButton> button);

private:
    Tags tagsAry_;
    Tags selectedTagsAry_;
    Tags selectingTagsAry_;
    std::int32_t selectedNum_ = 0;
    std::int32_t limitedNumClicked_ = 0;
    std::weak_ptr<KLStyleTagsViewDelegate> delegate_;
    std::vector<std::shared_ptr<KLStyleSeleceBtn>> buttons_;
};
