/*
 * Shows a shared list of tag models in a collection view and passes touches on the tags to a
 * delegate. setup() builds the layout and the collection view and must run before a list is set, a
 * height is asked for or an item is updated, since those paths use both unchecked. A new list is
 * laid out at once, while single changes find their model by pointer and go through batch updates.
 * Cells take their state from the models, so an edit is made on the model first and shown by
 * reloading its item.
 */
#include "ratings/tags/KLImpressionAllTagsView.h"

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIScreen.h"
#include "ratings/tags/KLImpressionTagsFlowlayout.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLImpressionAllTagsView) {}

void KLImpressionAllTagsView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setup();
}

void KLImpressionAllTagsView::awakeFromNib() {
    UIView::awakeFromNib();
    setup();
}

void KLImpressionAllTagsView::setup() {
    // Both initWithFrame() and awakeFromNib() end here, so the flag keeps a view that goes through
    // both from getting a second collection view.
    if (built_) return;
    built_ = true;
    setBackgroundColor(UIColor::clearColor());
    CGRect bounds = this->bounds();
    // The width comes from the screen whatever frame was given, 345 on a 375-point screen, and the
    // height is kept. It is set before the collection view is created, because that takes these
    // bounds as its frame.
    bounds.size.width = UIScreen::mainScreen()->bounds().size.width - 30;
    setBounds(bounds);

    layout_ = alloc<KLImpressionTagsFlowlayout>();
    layout_->init();
    collectionView_ = alloc<UICollectionView>();
    collectionView_->initWithFrameCollectionViewLayout(this->bounds(), layout_);
    collectionView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    collectionView_->setAlwaysBounceVertical(true);
    collectionView_->setBackgroundColor(UIColor::clearColor());
    collectionView_->registerClassForCellWithReuseIdentifier<KLImpressionTagCell>(KLImpressionTagCell::kReuseIdentifier);
    collectionView_->registerClassForCellWithReuseIdentifier<UICollectionViewCell>(kAddCellIdentifier);
    // The data source is connected after both cell classes are registered, so no cell can be
    // requested under an unknown identifier.
    collectionView_->setDataSource(std::dynamic_pointer_cast<UICollectionViewDataSource>(self()));
    collectionView_->setDelegate(std::dynamic_pointer_cast<UICollectionViewDelegate>(self()));
    addSubview(collectionView_);
}

void KLImpressionAllTagsView::setTagModels(const KLImpressionTagModelList& models) {
    // Only the pointer is copied. Tags the owner later adds to the same vector do not cause a
    // reload, so the owner calls this again to show them. A null list counts as zero tags.
    tagModels_ = models;
    reload();
}

void KLImpressionAllTagsView::updateViewWithTagModels(const KLImpressionTagModelList& models) { setTagModels(models); }

void KLImpressionAllTagsView::reload() {
    collectionView_->reloadData();
    // reloadData() alone would leave the new positions to a later layout pass; forcing the layout
    // here makes them current when the caller gets control back.
    layout_->invalidateLayout();
    layout_->prepareLayout();
    collectionView_->setNeedsLayout();
    collectionView_->layoutIfNeeded();
}

CGFloat KLImpressionAllTagsView::heightByNumberOfLinesShowing(long lines) const {
    // The count test keeps front() off an empty list. With insets and spacing of 10 and a first
    // tag 30 high, 3 lines give 10 + 90 + 20 + 10 = 130; with no tags they give 40.
    const CGFloat tagHeight =
        modelCount() > 0 ? KLImpressionTagView::tagSizeWithModelHideAgreedTimes(tagModels_->front(), hideAgreedTimes_).height : 0;
    const UIEdgeInsets insets = layout_->sectionInset();
    return insets.top + lines * tagHeight + (lines - 1) * layout_->minimumLineSpacing() + insets.bottom;
}

void KLImpressionAllTagsView::deleteTag(const KLImpressionTagModelRef& model) {
    if (!tagModels_) return;
    auto found = std::find(tagModels_->begin(), tagModels_->end(), model);
    if (found == tagModels_->end()) return;
    // Taken before the batch, because erase() invalidates the iterator.
    const auto index = static_cast<NSInteger>(found - tagModels_->begin());
    // Forgetting the deleted tag's view stops a later cancelEditingTagView() from using its old
    // index on another tag.
    if (editingTagView_ && editingTagView_->model() == model) editingTagView_ = nullptr;
    auto view = collectionView_;
    view->performBatchUpdates(
        [&] {
            // The list and the collection must lose the item in the same batch, because the
            // collection checks its item count before and after: from 5 tags, one deletion must
            // leave 4. The block captures locals by reference, so it has to run before this method
            // returns.
            tagModels_->erase(found);
            view->deleteItemsAtIndexPaths({NSIndexPath::indexPathForItemInSection(index, 0)});
        },
        nullptr);
}

void KLImpressionAllTagsView::updateViewWithTagModel(const KLImpressionTagModelRef& model) {
    if (!tagModels_) return;
    auto found = std::find(tagModels_->begin(), tagModels_->end(), model);
    if (found == tagModels_->end()) return;
    const auto index = static_cast<NSInteger>(found - tagModels_->begin());
    auto view = collectionView_;
    // The reload sends the item back through the cell method, where setModel() reads the text,
    // count and modes from the model again.
    view->performBatchUpdates([&] { view->reloadItemsAtIndexPaths({NSIndexPath::indexPathForItemInSection(index, 0)}); },
                              nullptr);
}

void KLImpressionAllTagsView::cancelEditingTagView() {
    if (!editingTagView_) return;
    // This is the item index stored when the cell was configured; the range check below covers a
    // list that has become shorter since. The model's mode is cleared before the reload because
    // the cell takes its mode from the model and would otherwise show the badge again.
    const long index = editingTagView_->tag();
    if (tagModels_ && index >= 0 && static_cast<std::size_t>(index) < tagModels_->size()) {
        (*tagModels_)[static_cast<std::size_t>(index)]->setControlMode(0);
        collectionView_->reloadItemsAtIndexPaths({NSIndexPath::indexPathForItemInSection(index, 0)});
    }
    editingTagView_ = nullptr;
}

void KLImpressionAllTagsView::clickTag(const KLImpressionTagModelRef& model) {
    layout_->invalidateLayout();
    layout_->prepareLayout();
    if (auto d = delegate()) d->clickTag(model);
}

void KLImpressionAllTagsView::clickDeleteTag(const KLImpressionTagModelRef& model) {
    if (auto d = delegate()) d->clickDeleteTag(model);
}

void KLImpressionAllTagsView::clickAddTag() {
    if (auto d = delegate()) d->clickAddTag();
}

void KLImpressionAllTagsView::addTagTapped() { clickAddTag(); }

void KLImpressionAllTagsView::longPressOneTag(const std::shared_ptr<KLImpressionTagView>& tagView) {
    // The tag view calls this before it enters deleting mode itself, so the earlier tag is
    // cancelled first. Cancelling clears editingTagView_, which is why the new view is stored
    // afterwards. Pressing the tag already being edited cancels nothing.
    if (editingTagView_ && editingTagView_ != tagView) cancelEditingTagView();
    editingTagView_ = tagView;
}

NSInteger KLImpressionAllTagsView::collectionViewNumberOfItemsInSection(const UICollectionViewRef&, NSInteger) {
    return static_cast<NSInteger>(modelCount()) + (isAdd_ ? 1 : 0);
}

UICollectionViewCellRef KLImpressionAllTagsView::collectionViewCellForItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                                                      const NSIndexPath& indexPath) {
    const auto item = static_cast<std::size_t>(indexPath.item());
    // Items past the models are the add button: with 3 tags and isAdd_ on, items 0 to 2 are tags
    // and item 3 is the button.
    if (item < modelCount()) {
        auto cell = std::dynamic_pointer_cast<KLImpressionTagCell>(
            collectionView->dequeueReusableCellWithReuseIdentifier(KLImpressionTagCell::kReuseIdentifier, indexPath));
        auto tagView = cell->tagView();
        // Must come before the cell gets its model: setModel() may force this flag on for low
        // counts, and setting it afterwards would undo that.
        tagView->setHideAgreedTimes(hideAgreedTimes_);
        cell->configCellWithTagModel((*tagModels_)[item]);
        tagView->setLongPressType(longPressType_ == 1 ? 1 : 0);
        tagView->setDelegate(std::dynamic_pointer_cast<KLImpressionTagViewDelegate>(self()));
        tagView->setTag(indexPath.item());
        return cell;
    }
    auto cell = collectionView->dequeueReusableCellWithReuseIdentifier(kAddCellIdentifier, indexPath);
    // One button serves the whole view and is built the first time the add item is shown.
    if (!addButton_) {
        addButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
        const auto blue = KLPalette::rgb(97, 178, 235, 0.8);
        addButton_->setTitle("+ 添加标签", UIControlStateNormal);
        addButton_->setTitleColor(blue, UIControlStateNormal);
        addButton_->setBackgroundColor(UIColor::whiteColor());
        addButton_->titleLabel()->setFont(UIFont::systemFontOfSize(14));
        addButton_->layer()->setBorderWidth(0.5);
        addButton_->layer()->setBorderColor(blue->CGColor());
        addButton_->layer()->setCornerRadius(3);
        addButton_->setClipsToBounds(true);
        addButton_->addTarget(self(), SEL("addTagTapped", &KLImpressionAllTagsView::addTagTapped), UIControlEventTouchUpInside);
    }
    // Reuse can place the add item in a different cell, so the button is moved out of its last one
    // and fitted to the new cell's bounds.
    addButton_->removeFromSuperview();
    addButton_->setFrame(cell->contentView()->bounds());
    addButton_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    cell->contentView()->addSubview(addButton_);
    return cell;
}

std::optional<CGSize> KLImpressionAllTagsView::collectionViewLayoutSizeForItemAtIndexPath(
    const UICollectionViewRef&, const std::shared_ptr<UICollectionViewLayout>&, const NSIndexPath& indexPath) {
    const auto item = static_cast<std::size_t>(indexPath.item());
    // The tag view sizes itself from an identically set up label, so the space reserved here
    // matches what it draws.
    if (item < modelCount()) return KLImpressionTagView::tagSizeWithModelHideAgreedTimes((*tagModels_)[item], hideAgreedTimes_);
    return kAddButtonSize;
}
