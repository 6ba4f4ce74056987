#pragma once
// The tag cloud: a collection of impression tags in left-aligned lines (the chips' flow
// layout), with an optional "+ 添加标签" button (80 x 30) after the last tag. The list of models
// is held by reference: the owner passes its own and both see removals. The cloud is every tag
// view's delegate and passes taps, delete badges and the add button on to its own delegate; a
// tag long-pressed with longPressType 1 becomes the one tag being edited.

#include <memory>

#include "platform/uikit/collection/UICollectionView.h"
#include "platform/uikit/view/UIView.h"
#include "ratings/tags/KLImpressionTagView.h"

class UIButton;
class KLImpressionTagsFlowlayout;

// Every operation is optional.
class KLImpressionAllTagsViewDelegate {
public:
    virtual ~KLImpressionAllTagsViewDelegate() = default;
    virtual void clickTag(const KLImpressionTagModelRef&) {}
    virtual void clickDeleteTag(const KLImpressionTagModelRef&) {}
    virtual void clickAddTag() {}
};

class KLImpressionAllTagsView : public UIView,
                                public UICollectionViewDataSource,
                                public UICollectionViewDelegateFlowLayout,
                                public KLImpressionTagViewDelegate {
public:
    static constexpr const char* kAddCellIdentifier = "addTagBtnCollentionCell";
    static constexpr CGSize kAddButtonSize = {80, 30};

    void initWithFrame(const CGRect& frame) override;
    void awakeFromNib() override;

    const std::shared_ptr<UICollectionView>& collectionView() const { return collectionView_; }
    const KLImpressionTagModelList& tagModels() const { return tagModels_; }
    void setTagModels(const KLImpressionTagModelList& models);
    void updateViewWithTagModels(const KLImpressionTagModelList& models);
    bool isAdd() const { return isAdd_; }
    void setIsAdd(bool on) { isAdd_ = on; }
    long longPressType() const { return longPressType_; }
    void setLongPressType(long type) { longPressType_ = type; }
    std::shared_ptr<KLImpressionAllTagsViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLImpressionAllTagsViewDelegate>& delegate) { delegate_ = delegate; }
    bool hideAgreedTimes() const { return hideAgreedTimes_; }
    void setHideAgreedTimes(bool hide) { hideAgreedTimes_ = hide; }
    const std::shared_ptr<KLImpressionTagView>& editingTagView() const { return editingTagView_; }
    // nullptr until the add item is first shown.
    const std::shared_ptr<UIButton>& addButton() const { return addButton_; }

    // 10 + n rows of the first tag's height + (n − 1) × 10 + 10 (a missing tag counts 0).
    CGFloat heightByNumberOfLinesShowing(long lines) const;
    void deleteTag(const KLImpressionTagModelRef& model);
    void updateViewWithTagModel(const KLImpressionTagModelRef& model);
    void cancelEditingTagView();
    void addTagTapped();

    // KLImpressionTagViewDelegate
    void clickTag(const KLImpressionTagModelRef& model) override;
    void clickDeleteTag(const KLImpressionTagModelRef& model) override;
    void clickAddTag() override;
    void longPressOneTag(const std::shared_ptr<KLImpressionTagView>& tagView) override;

    // Collection
    NSInteger collectionViewNumberOfItemsInSection(const UICollectionViewRef& collectionView, NSInteger section) override;
    UICollectionViewCellRef collectionViewCellForItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                                 const NSIndexPath& indexPath) override;
    std::optional<CGSize> collectionViewLayoutSizeForItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                                     const std::shared_ptr<UICollectionViewLayout>& layout,
                                                                     const NSIndexPath& indexPath) override;

private:
    void setup();
    void reload();
    std::size_t modelCount() const { return tagModels_ ? tagModels_->size() : 0; }

    std::shared_ptr<UICollectionView> collectionView_;
    std::shared_ptr<KLImpressionTagsFlowlayout> layout_;
    KLImpressionTagModelList tagModels_;
    bool isAdd_ = false;
    long longPressType_ = 0;
    std::weak_ptr<KLImpressionAllTagsViewDelegate> delegate_;
    bool hideAgreedTimes_ = false;
    std::shared_ptr<KLImpressionTagView> editingTagView_;
    std::shared_ptr<UIButton> addButton_;
    bool built_ = false;
};
