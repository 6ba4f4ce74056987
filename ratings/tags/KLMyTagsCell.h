#pragma once
// The folding row of a user's impression tags on a profile page (nib "KLMyTagsCell", reused as
// "tagsCell"): "我的标签" with an edit button on one's own page, "印象标签" on another's. Tags
// are not tappable here. Past four rows the tags fold, with "展开" / "收起"; the owner keeps
// the open flag and the row height and passes them back. Without tags: "暂无标签" in a 94 pt row.

#include <memory>

#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "ratings/tags/KLImpressionAllTagsView.h"

class UIButton;
class UILabel;

// Every operation is optional.
class KLMyTagsCellDelegate {
public:
    virtual ~KLMyTagsCellDelegate() = default;
    virtual void editeTags() {}
    virtual void foldingTags(CGFloat) {}
    virtual void unfoldingTags(CGFloat) {}
};

class KLMyTagsCell : public UITableViewCell {
public:
    static constexpr const char* kNibName = "KLMyTagsCell";
    static constexpr const char* kReuseIdentifier = "tagsCell";
    static constexpr CGFloat kEmptyHeight = 94;
    static constexpr long kFoldedLines = 4;
    static constexpr double kFoldDuration = 0.6;

    void awakeFromNib() override;

    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIButton>& editeButton() const { return editeButton_; }
    const std::shared_ptr<UIButton>& checkMoreTagsButton() const { return checkMoreTagsButton_; }
    const std::shared_ptr<KLImpressionAllTagsView>& tagsView() const { return tagsView_; }
    const std::shared_ptr<UILabel>& emptyLabel() const { return emptyLabel_; }
    const cb::ConstraintRef& tagsViewHeightConstraint() const { return tagsViewHeightConstraint_; }
    CGFloat tagAreaHeight() const { return tagAreaHeight_; }

    bool isMyImpressionTags() const { return isMyImpressionTags_; }
    void setIsMyImpressionTags(bool mine);
    bool isOpenUp() const { return isOpenUp_; }
    void setIsOpenUp(bool open);
    std::shared_ptr<KLMyTagsCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLMyTagsCellDelegate>& delegate) { delegate_ = delegate; }
    const KLImpressionTagModelList& tagModels() const { return tagModels_; }

    void configCellWithTagModels(const KLImpressionTagModelList& models);
    CGFloat heightByTagModels(const KLImpressionTagModelList& models);

    // Buttons.
    void editeTapped();
    void moreTapped();

    // Built by the nib.
    void setOutlets(std::shared_ptr<UILabel> title, std::shared_ptr<UIButton> edit, std::shared_ptr<UIButton> more,
                    std::shared_ptr<KLImpressionAllTagsView> tags, std::shared_ptr<UILabel> empty, cb::ConstraintRef height);

private:
    CGFloat contentHeight() const;
    CGFloat foldedHeight() const;
    void setTagAreaHeight(CGFloat height);
    void fold(bool open);

    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIButton> editeButton_;
    std::shared_ptr<UIButton> checkMoreTagsButton_;
    std::shared_ptr<KLImpressionAllTagsView> tagsView_;
    std::shared_ptr<UILabel> emptyLabel_;
    cb::ConstraintRef tagsViewHeightConstraint_;
    CGFloat tagAreaHeight_ = 0;
    bool isMyImpressionTags_ = false;
    bool isOpenUp_ = false;
    KLImpressionTagModelList tagModels_;
    std::weak_ptr<KLMyTagsCellDelegate> delegate_;
};
